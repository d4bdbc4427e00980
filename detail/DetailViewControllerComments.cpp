// The detail screen's comments: the rows, paging, writing, replying and comment likes.

#include "common/ScreenMetrics.h"
#include "detail/DetailViewController.h"

#include <nlohmann/json.hpp>

#include "common/ApiReply.h"
#include "common/MemberSession.h"
#include "common/MirthlyRequest.h"
#include "common/NetworkErrorTips.h"
#include "common/TableViewPullRefresh.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/layout/RowHeights.h"
#include "kit/services/Toast.h"
#include "kit/ui/Screen.h"

namespace mirthly {

long DetailViewController::numberOfRowsInSection(kit::TableView& tableView, long) {
  kit::RowHeights::of(tableView).startWithCellClass<CommentTableViewCell>(
      kit::Screen::main().bounds().width());
  return _commentArray ? static_cast<long>(_commentArray->size()) : 0;
}

std::shared_ptr<kit::TableViewCell> DetailViewController::cellForRowAtIndexPath(
    kit::TableView& tableView, const kit::IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<CommentTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier("cell"));
  cell->setBackgroundColor(kit::Color::white());
  const size_t row = static_cast<size_t>(indexPath.row);
  if (_commentArray && row < _commentArray->size()) cell->setItem(kit::mutableCopy((*_commentArray)[row]));
  cell->setDelegate(std::weak_ptr<CommentTableViewCellDelegate>(self()));
  cell->setTag(static_cast<int>(indexPath.row));
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  return cell;
}

bool DetailViewController::heightForRowAtIndexPath(kit::TableView& tableView,
                                                   const kit::IndexPath& indexPath, double& height) {
  const size_t row = static_cast<size_t>(indexPath.row);
  if (!_commentArray || row >= _commentArray->size()) return false;
  height = kit::RowHeights::of(tableView).heightForRow(indexPath, (*_commentArray)[row], "item");
  return true;
}

// --- Paging ---

void DetailViewController::loadMoreComment() {
  auto screen = self();
  // Kept as the one page request: a detail answer that replaces the list drops it, so a page of
  // the old list never lands in the new one.
  pageRequest_ = MirthlyRequest("/Info/GetCommentList")
                     .withoutUserAgent()
                     .setForm({{"id", _contentId}, {"type", _type}, {"pid", std::to_string(pageIndex_)}})
                     .onEmptyAnswer([screen] { screen->pageFailed(0); })
                     .send([screen](const ApiReply& reply) { screen->pageAnswered(reply); },
                           [screen](const kit::HttpError& error) { screen->pageFailed(error.code); });
}

void DetailViewController::pageAnswered(const ApiReply& reply) {
  if (!_commentArray) return;
  const kit::Json* list = reply.value("List");
  size_t added = 0;
  if (list && list->is_array()) {
    for (const auto& comment : *list) {
      if (!comment.is_object()) continue;
      _commentArray->push_back(kit::makeRecord(comment));
      ++added;
    }
  }
  if (added == 0) {
    TableViewPullRefresh::stopLoadMoreWith(*_tableView, kAllCommentsShown);
    return;
  }
  _tableView->reloadData();
  ++pageIndex_;
}

void DetailViewController::pageFailed(int code) {
  TableViewPullRefresh::stopLoadMoreWith(*_tableView, NetworkErrorTips::textForCode(code));
}

// --- Writing ---

void DetailViewController::comment() { inputBar_->popUp(); }

void DetailViewController::defaultComment() {
  if (commentId == "0") infoId = _contentId;
}

void DetailViewController::commentWithContent(const std::string& content) {
  if (!kit::UserDefaults::standard().boolForKey(MemberSession::kLogin)) {
    showLoginViewController();
    return;
  }
  if (commentId == "0") infoId = _contentId;
  auto screen = self();
  requests_.add(MirthlyRequest("/Info/Comment")
                    .setForm({{"infoid", infoId}, {"infotype", _type}, {"comment", content},
                              {"commid", commentId}})
                    .send([screen](const ApiReply& reply) { screen->commentAnswered(reply); },
                          [](const kit::HttpError&) { kit::Toast::show(kWarningImage, kCommentFailed); }));
}

void DetailViewController::commentAnswered(const ApiReply& reply) {
  if (reply.isSuccess()) {
    inputBar_->textView()->setText("");
    // The reply is made; the next comment is on the item again. A refused one keeps its target
    // for the member's next try.
    commentId = "0";
    kit::Toast::show("", reply.info());
  } else {
    kit::Toast::show(kWarningImage, reply.info());
  }
}

void DetailViewController::scrollToFirstCell() {
  if (_commentArray && !_commentArray->empty()) {
    _tableView->scrollToRowAtIndexPath(kit::IndexPath::indexPathForRow(0, 0), kit::TableViewScrollPosition::Top, true);
  }
}

// --- Replying ---

void DetailViewController::reply(CommentTableViewCell& cell) {
  const kit::Record& item = cell.item();
  infoId = kit::describe(item, "Comm_InfoID");
  reportId = kit::describe(item, "Comm_ID");
  commentId = reportId;
  const kit::Rect frame = _tableView->convertRectTo(cell.frame(), view().get());
  auto menu = CommentMenuView::create(
      {kit::Screen::main().bounds().width() - CommentMenuView::kPanelWidth - 15, frame.y() + ScreenMetrics::kBarsHeight + 30});
  menu->setDelegate(std::weak_ptr<CommentMenuViewDelagate>(self()));
  menu->showInWindow(view());
}

void DetailViewController::replyCommment() { inputBar_->popUp(); }

void DetailViewController::reportCommment() {
  if (!kit::UserDefaults::standard().boolForKey(MemberSession::kLogin)) {
    showLoginViewController();
    return;
  }
  // `reportId` is the comment's "Comm_ID", sent with the page's type.
  signIn().presentCard(PopupViewTypeReport);
}

void DetailViewController::commentMenuDidClose(bool replied) {
  // A menu left without "评论" must not make the next comment a reply.
  if (!replied) commentId = "0";
}

// --- Comment likes ---

void DetailViewController::isUp(CommentTableViewCell& cell) {
  const int tag = cell.tag();
  // A pull-down may have replaced the list with a shorter one while the row was on screen.
  if (!_commentArray || tag < 0 || static_cast<size_t>(tag) >= _commentArray->size()) return;
  kit::Record updated = kit::mutableCopy(cell.item());
  const bool liked = kit::boolValue(cell.item(), "propIsUp");
  const int count = kit::intValue((*_commentArray)[static_cast<size_t>(tag)], "Comm_UpCount");
  (*updated)["Comm_UpCount"] = liked ? count - 1 : count + 1;
  (*updated)["propIsUp"] = liked ? 0 : 1;
  (*_commentArray)[static_cast<size_t>(tag)] = updated;
  upCommentWithUrl("/Info/CommentUp", kit::describe(cell.item(), "Comm_ID"));
  _tableView->reloadRowsAtIndexPaths({kit::IndexPath::indexPathForRow(tag, 0)},
                                     kit::TableViewRowAnimation::None);
}

void DetailViewController::upCommentWithUrl(const std::string& path, const std::string& id) {
  requests_.add(MirthlyRequest(path).setForm({{"id", id}}).send({}, {}));
}

}  // namespace mirthly
