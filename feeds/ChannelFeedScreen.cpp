#include "feeds/ChannelFeedScreen.h"

#include <nlohmann/json.hpp>

#include "cells/ContentCell.h"
#include "common/AppConfiguration.h"
#include "common/MirthlyRequest.h"
#include "common/MyAdView.h"
#include "common/NetworkErrorTips.h"
#include "common/ScreenMetrics.h"
#include "common/ScreenRegistry.h"
#include "common/ShareCount.h"
#include "common/ShareDomain.h"
#include "common/TableViewPullRefresh.h"
#include "feeds/FeedShare.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Weakly.h"
#include "kit/media/ImageCache.h"
#include "kit/ui/Color.h"
#include "kit/ui/Screen.h"

namespace mirthly {

namespace {

constexpr const char* kNoMoreContent = "暂无更多内容";

}  // namespace

ChannelFeedScreen::ChannelFeedScreen(const FeedScreenConfig& config, RowClass rows)
    : config_(config), rows_(std::move(rows)), loader_(config, [this] { return tagId(); }) {
  setTitle(config.title);
  // The loader goes with the screen, and its handlers with it.
  loader_.setCallbacks({[this](const FeedLoader::Refresh& r) { refreshed(r); },
                        [this](int code) { refreshFailed(code); },
                        [this](const FeedLoader::Page& p) { paged(p); },
                        [this](int code) { pageFailed(code); }});
}

ChannelFeedScreen::~ChannelFeedScreen() = default;

// --- Frame ---

void ChannelFeedScreen::viewDidLoad() {
  if (config_.whiteBackground) view()->setBackgroundColor(kit::Color::white());
  inittableView();
  addrefreshControl();
}

void ChannelFeedScreen::inittableView() {
  const double height = view()->frame().height() - config_.tableHeightLess;
  tableView_ = kit::TableView::create({0, 0, ScreenMetrics::width(), height});
  tableView_->setBackgroundColor(kit::Color::fromRGB(238, 238, 238));
  tableView_->setShowsVerticalScrollIndicator(false);
  tableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
  tableView_->setSeparatorInset({});
  auto self = std::static_pointer_cast<ChannelFeedScreen>(shared_from_this());
  tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));
  tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
  if (config_.registersRowClass && rows_.registerWith) rows_.registerWith(*tableView_);
  // A record whose row changes is replaced by a new copy (a moved banner flag, a toggled like),
  // so a height can stay with its record across reloads: a reload after a page measures only
  // the rows the page brought.
  kit::RowHeights::of(*tableView_).setLifetime(kit::RowHeights::Lifetime::WhileRecordLives);
  view()->addSubview(tableView_);
}

void ChannelFeedScreen::addrefreshControl() {
  TableViewPullRefresh::setup(*tableView_);
  TableViewPullRefresh::setPullDownEnable(*tableView_, true);
  TableViewPullRefresh::setLoadingBlock(
      *tableView_, kit::weakly(this, [](ChannelFeedScreen& self, bool isPullDown) {
        if (isPullDown) {
          self.requestData();
        } else {
          self.loadMoreData();
        }
      }));
}

void ChannelFeedScreen::initAdView() {
  sharedAdView_ = MyAdView::sharedInstance()->sharedAdView();
  sharedAdView_->setFrame(
      {ScreenMetrics::width(), ScreenMetrics::height() - 49 - 35, ScreenMetrics::width(), 49});
  view()->addSubview(sharedAdView_);
}

// --- Loading ---

void ChannelFeedScreen::requestData() {
  loader_.requestData();
  isFinishLoad_ = true;
}

void ChannelFeedScreen::refreshed(const FeedLoader::Refresh& refresh) {
  if (refresh.firstLoad) TableViewPullRefresh::setLoadMoreEnable(*tableView_, true);
  if (config_.closing == ClosingRule::Tag) {
    closeRefresh(refresh);
    tableView_->reloadData();
    return;
  }
  tableView_->reloadData();
  closeRefresh(refresh);
}

void ChannelFeedScreen::refreshFailed(int code) {
  TableViewPullRefresh::stopPullDownWith(*tableView_, NetworkErrorTips::textForCode(code));
  // A failed tap refresh is over too: the next pull must not take the tap ending.
  isTapRefresh_ = false;
}

std::string ChannelFeedScreen::countText(int n) {
  return n == 0 ? std::string("已更新至最新内容") : kit::format("更新%d条内容", n);
}

std::string ChannelFeedScreen::plainCountText(int n) { return kit::format("更新%d条内容", n); }

void ChannelFeedScreen::closeRefresh(const FeedLoader::Refresh& refresh) {
  kit::TableView& table = *tableView_;
  // The server's count is shown once; an answer that arrived since the request keeps its value.
  auto useStoredCount = [&] { return countText(loader_.takeUpdateCount(refresh.countAtSend)); };
  const int newItems = refresh.newItems;
  switch (config_.closing) {
    case ClosingRule::Channel:
      if (isTapRefresh_) {
        TableViewPullRefresh::stopTapPullDownWith(table, countText(newItems));
        isTapRefresh_ = false;
      } else if (refresh.keyExisted) {
        TableViewPullRefresh::stopPullDownWith(table, useStoredCount());
      } else {
        TableViewPullRefresh::stopPullDownWith(table, plainCountText(newItems));
      }
      break;
    case ClosingRule::Recommend:
      if (isTapRefresh_) {
        TableViewPullRefresh::stopTapPullDownWith(
            table, refresh.keyExisted ? useStoredCount() : plainCountText(newItems));
        isTapRefresh_ = false;
      } else {
        TableViewPullRefresh::stopPullDownWith(table, countText(newItems));
      }
      break;
    case ClosingRule::Tag:
      TableViewPullRefresh::stopPullDownWith(table, countText(newItems));
      break;
  }
}

void ChannelFeedScreen::loadMoreData() {
  if (loader_.pageInFlight()) return;
  if (config_.pageTurnsMemoryCacheOff) kit::ImageCache::shared().setMemoryCacheEnabled(false);
  loader_.loadMoreData();
}

void ChannelFeedScreen::paged(const FeedLoader::Page& page) {
  if (page.endOfList) {
    TableViewPullRefresh::stopLoadMoreWith(*tableView_, kNoMoreContent);
    return;
  }
  if (page.firstLoad) TableViewPullRefresh::setLoadMoreEnable(*tableView_, true);
  tableView_->reloadData();
  // The footer returns to idle when the list grows; one that brought nothing new must end too.
  if (page.added == 0) {
    TableViewPullRefresh::stopLoadMoreWith(*tableView_, page.byExcludedIds ? kNoMoreContent : "");
  }
}

void ChannelFeedScreen::pageFailed(int code) {
  TableViewPullRefresh::stopLoadMoreWith(*tableView_, NetworkErrorTips::textForCode(code));
}

void ChannelFeedScreen::getUpdateCount() { loader_.getUpdateCount(); }

void ChannelFeedScreen::didReceiveMemoryWarning() {
  switch (config_.memoryWarning) {
    case MemoryWarningAction::None:
      break;
    case MemoryWarningAction::MemoryCacheOff:
      kit::ImageCache::shared().setMemoryCacheEnabled(false);
      break;
    case MemoryWarningAction::ClearDiskCache:
      kit::ImageCache::shared().clearDisk();
      break;
  }
}

// --- Table ---

long ChannelFeedScreen::numberOfRowsInSection(kit::TableView& tableView, long /*section*/) {
  if (rows_.startHeights)
    rows_.startHeights(kit::RowHeights::of(tableView), ScreenMetrics::width());
  return static_cast<long>(loader_.list().size());
}

std::shared_ptr<kit::TableViewCell> ChannelFeedScreen::cellForRowAtIndexPath(
    kit::TableView& tableView, const kit::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier("cell");
  if (!cell) cell = rows_.make();
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= loader_.list().size()) return cell;
  cell->setBackgroundColor(kit::Color::white());
  const kit::Record& record = loader_.list().at(static_cast<size_t>(indexPath.row));
  rows_.setItem(*cell, config_.rowGetsCopy ? kit::mutableCopy(record) : record);
  cell->setTag(static_cast<int>(indexPath.row));
  if (rows_.setDelegate) rows_.setDelegate(*cell, *this);
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  return cell;
}

bool ChannelFeedScreen::heightForRowAtIndexPath(kit::TableView& tableView,
                                                const kit::IndexPath& indexPath, double& height) {
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= loader_.list().size())
    return false;
  const auto row = static_cast<size_t>(indexPath.row);
  // Every fifth row carries the banner; the flag follows the row, so records shifted by a
  // refresh get the flag of their new row.
  const int flag = (row + 1) % 5 == 0 ? 1 : 0;
  kit::Record record = loader_.list().at(row);
  const kit::Json* current = kit::lookup(*record, "isShowAd");
  if (!current || !current->is_number_integer() || current->get<long long>() != flag) {
    record = kit::mutableCopy(record);
    (*record)["isShowAd"] = flag;
    loader_.list().replace(row, record);
  }
  height = kit::RowHeights::of(tableView).heightForRow(indexPath, record, "item");
  return true;
}

void ChannelFeedScreen::willDisplayCell(kit::TableView& /*tableView*/, kit::TableViewCell& /*cell*/,
                                        const kit::IndexPath& indexPath) {
  const long trigger = static_cast<long>(loader_.list().size()) - config_.prefetchFromEnd;
  if (indexPath.row != trigger) return;
  // Once per list length: every reload shows the trigger row again, and a page that added
  // nothing (a server that sends the same records for every page) would otherwise ask for the
  // next page at once, and again after that, for as long as the screen lives. The footer's own
  // trigger, on the member's drag, still asks each time.
  if (prefetchedAtCount_ == loader_.list().size()) return;
  prefetchedAtCount_ = loader_.list().size();
  loadMoreData();
}

void ChannelFeedScreen::didSelectRowAtIndexPath(kit::TableView& tableView,
                                                const kit::IndexPath& indexPath) {
  auto cell = tableView.cellForRowAtIndexPath(indexPath);
  kit::Record record = cell ? rows_.item(*cell) : nullptr;
  if (!record && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < loader_.list().size()) {
    record = loader_.list().at(static_cast<size_t>(indexPath.row));
  }
  if (record) openDetail(record, indexPath.row);
}

void ChannelFeedScreen::scrollViewDidScroll(kit::ScrollView& /*scrollView*/) {
  if (!sharedAdView_ || !tableView_) return;
  const double w = ScreenMetrics::width();
  for (const auto& cell : tableView_->visibleCells()) {
    const int tag = cell->tag();
    if (tag == 0 || (tag + 1) % 5 != 0) continue;
    const double bottom = tableView_->convertRectTo(cell->frame(), view().get()).maxY();
    if (bottom < 50) {
      sharedAdView_->setFrame(
          {w, ScreenMetrics::height() - 50 - ScreenMetrics::kBarsHeight, w, 50});
    } else {
      sharedAdView_->setFrame({0, bottom - 50, w, 50});
    }
  }
}

// --- Row callbacks ---

void ChannelFeedScreen::openDetail(const kit::Record& record, long index) {
  DetailScreenAsk ask;
  ask.contentId = kit::describe(kit::lookup(record, config_.idKey));
  ask.type =
      config_.detailType.empty() ? kit::describe(kit::lookup(record, "type")) : config_.detailType;
  ask.index = static_cast<int>(index);
  detailIds_[ask.index] = loader_.list().identity(*record);
  ask.delegate = std::weak_ptr<DetailViewControllerDelegate>(
      std::static_pointer_cast<ChannelFeedScreen>(shared_from_this()));
  ScreenRegistry::shared().openDetail(shared_from_this(), ask);
}

void ChannelFeedScreen::commentRow(kit::TableViewCell& cell) {
  if (!config_.opensComments) return;
  if (auto record = rows_.item(cell)) openDetail(record, cell.tag());
}

void ChannelFeedScreen::playVideoRow(kit::TableViewCell& cell) {
  if (!config_.playsVideo) return;
  kit::Record record = rows_.item(cell);
  if (!record) return;
  const VideoKeys& keys = config_.videoKeys;
  VideoScreenAsk ask;
  if (keys.urlIsExColumnPart) {
    // The mixed records carry the video page's address as the second part of "ExColumn"; a
    // record without one has nothing to play.
    const auto parts = kit::split(kit::describe(kit::lookup(record, keys.url)), "|");
    if (parts.size() < 2) return;
    ask.urlString = parts[1];
  } else {
    ask.urlString = kit::describe(kit::lookup(record, keys.url));
  }
  ask.description = kit::describe(kit::lookup(record, keys.description));
  ask.shareCount = kit::describe(kit::lookup(record, keys.shareCount));
  ask.infoId = kit::describe(kit::lookup(record, keys.infoId));
  ask.imageUrl = kit::format("%@%@", AppConfiguration::imageHost(),
                             kit::describe(kit::lookup(record, keys.image)));
  ScreenRegistry::shared().openVideo(shared_from_this(), ask);
}

void ChannelFeedScreen::enterTagPage(const kit::Json& tagRecord) {
  if (!config_.opensTags) return;
  ScreenRegistry::shared().openTag(shared_from_this(),
                                   {kit::describe(kit::lookup(tagRecord, "Tag_ID")),
                                    kit::describe(kit::lookup(tagRecord, "Tag_Key"))});
}

void ChannelFeedScreen::reloadCellAtIndex(long index) {
  if (!tableView_) return;
  for (const auto& cell : tableView_->visibleCells()) {
    if (cell->tag() == index) continue;
    tableView_->reloadRowsAtIndexPaths({kit::IndexPath::indexPathForRow(cell->tag(), 0)},
                                       kit::TableViewRowAnimation::None);
  }
}

// --- Likes and shares ---

long ChannelFeedScreen::rowOf(long long id, long hint) const {
  const auto& records = loader_.list().records();
  if (hint >= 0 && static_cast<size_t>(hint) < records.size() &&
      loader_.list().identity(*records[hint]) == id) {
    return hint;
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (loader_.list().identity(*records[i]) == id) return static_cast<long>(i);
  }
  return -1;
}

void ChannelFeedScreen::likeRow(kit::TableViewCell& cell) { toggleRow(cell, LikeAction::Like); }

void ChannelFeedScreen::dislikeRow(kit::TableViewCell& cell) {
  toggleRow(cell, LikeAction::Dislike);
}

void ChannelFeedScreen::toggleRow(kit::TableViewCell& cell, LikeAction action) {
  const FeedActionKeys& keys = FeedActionKeys::of(config_.kind);
  if (!keys.type) return;
  kit::Record item = rows_.item(cell);
  if (!item) return;
  // The toggle acts on the list record, which holds what the row's copy may have missed (a share
  // counted since the row was drawn); the row's record then takes the new like state.
  const long row = rowOf(loader_.list().identity(*item), cell.tag());
  kit::Record record = row >= 0 ? loader_.list().at(static_cast<size_t>(row)) : item;
  LikeToggle::toggle(*record, action, keys.up, keys.down);
  if (record != item) {
    for (const std::string& key :
         {keys.up, keys.down, std::string("propIsUp"), std::string("propIsDown")}) {
      (*item)[key] = (*record)[key];
    }
  }
  // It changes the server's count: it goes out even when the screen is popped at once.
  MirthlyRequest(action == LikeAction::Like ? "/Info/Like" : "/Info/Bad")
      .setForm({{"id", kit::describe(kit::lookup(record, config_.idKey))},
                {"type", keys.typeFor(*record)}})
      .sendWrite({});
}

void ChannelFeedScreen::didUp(int index) { toggleFromDetail(index, LikeAction::Like); }

void ChannelFeedScreen::didDown(int index) { toggleFromDetail(index, LikeAction::Dislike); }

void ChannelFeedScreen::toggleFromDetail(int index, LikeAction action) {
  const auto opened = detailIds_.find(index);
  if (opened == detailIds_.end()) return;
  const long row = rowOf(opened->second, index);
  if (row < 0) return;
  kit::Record record = kit::mutableCopy(loader_.list().at(static_cast<size_t>(row)));
  const FeedActionKeys& keys = FeedActionKeys::of(config_.kind);
  LikeToggle::toggle(*record, action, keys.up, keys.down);
  loader_.list().replace(static_cast<size_t>(row), record);
  tableView_->reloadRowsAtIndexPaths({kit::IndexPath::indexPathForRow(row, 0)},
                                     kit::TableViewRowAnimation::None);
}

void ChannelFeedScreen::didShare(int index) {
  const auto opened = detailIds_.find(index);
  if (opened == detailIds_.end()) return;
  const long row = rowOf(opened->second, index);
  if (row < 0) return;
  kit::Record record = kit::mutableCopy(loader_.list().at(static_cast<size_t>(row)));
  LikeToggle::countShare(*record, FeedActionKeys::of(config_.kind).share);
  loader_.list().replace(static_cast<size_t>(row), record);
  tableView_->reloadRowsAtIndexPaths({kit::IndexPath::indexPathForRow(row, 0)},
                                     kit::TableViewRowAnimation::None);
  if (config_.detailShareFetchesDomain && !ShareDomain::stored()) {
    actionRequests_.add(ShareDomain::fetch());
  }
}

void ChannelFeedScreen::shareRow(kit::TableViewCell& cell) {
  kit::Record item = rows_.item(cell);
  if (!item) return;
  share_ = FeedShare::session(config_, *item, {});
  if (!share_) return;
  share_->showInWindow();
  // The server counts the share as the sheet opens, whatever the member then picks. Whether the
  // answer may add one is read from the row's record as it was now: a row not drawn again since
  // an earlier counted share still reads as not shared, and takes one more.
  const long long id = loader_.list().identity(*item);
  const bool wasShared = kit::boolValue(item, "propIsShare");
  ShareCount::send(kit::describe(kit::lookup(item, config_.idKey)),
                   FeedActionKeys::of(config_.kind).typeFor(*item),
                   kit::weakly(this, [id, wasShared](ChannelFeedScreen& self) {
                     if (!wasShared) self.shareCounted(id);
                   }));
}

void ChannelFeedScreen::shareCounted(long long id) {
  const long row = rowOf(id, -1);
  if (row < 0) return;
  const FeedActionKeys& keys = FeedActionKeys::of(config_.kind);
  kit::Record record = kit::mutableCopy(loader_.list().at(static_cast<size_t>(row)));
  LikeToggle::countShare(*record, keys.share);
  loader_.list().replace(static_cast<size_t>(row), record);
  // The row's own record stays as it is; the row shows the list's record when drawn again.
  if (auto cell = tableView_->cellForRowAtIndexPath(kit::IndexPath::indexPathForRow(row, 0))) {
    if (auto* content = dynamic_cast<ContentCell*>(cell.get())) {
      content->setShareCount(kit::describe(kit::lookup(record, keys.share)));
      content->setIsShare(true);
    }
  }
}

}  // namespace mirthly
