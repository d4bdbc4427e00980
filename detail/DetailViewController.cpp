#include "detail/DetailViewController.h"

#include "common/ScreenMetrics.h"
#include "common/Theme.h"
#include "detail/DetailContent.h"

#include "common/StringExtension.h"
#include "common/TableViewPullRefresh.h"
#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/layout/RowHeights.h"
#include "kit/services/Configuration.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace mirthly {

std::shared_ptr<DetailViewController> DetailViewController::create(std::string contentId,
                                                                   std::string type, int index) {
  return std::make_shared<DetailViewController>(std::move(contentId), std::move(type), index);
}

DetailViewController::DetailViewController(std::string contentId, std::string type, int index)
    : _contentId(std::move(contentId)),
      _type(std::move(type)),
      kind_(ContentKind::forType(_type)),
      shown_(&DetailContent::shownKind(kind_)),
      _index(index) {}

DetailViewController::~DetailViewController() {
  if (shareImageTask_) shareImageTask_->cancel();
  // No timer and no bubble outlives the screen.
  if (barrageView_) barrageView_->stop();
}

std::shared_ptr<DetailViewController> DetailViewController::self() {
  return std::static_pointer_cast<DetailViewController>(shared_from_this());
}

// --- Frame ---

void DetailViewController::viewDidLoad() {
  view()->setBackgroundColor(kit::Color::fromRGB(249, 249, 249));
  initnavigationBar();
  createTableView();
  initInputBar();
  if (kit::UserDefaults::standard().boolForKey("showTips")) showTipsView();
  commentId = "0";
  pageIndex_ = 2;
  cellularWarning_.checkReachability(/*warns=*/kind_ && kind_->is(ContentKind::Video));
}

void DetailViewController::initnavigationBar() {
  setTitle(kTitle);
  const kit::Color orange = Theme::color();
  kit::NavigationBar::appearance().barTintColor = orange;
  if (auto nav = navigationController()) {
    const auto& bar = nav->navigationBar();
    bar->setTitleTextAttributes({kit::Font::systemFont(19), kit::Color::white()});
    bar->setBarTintColor(orange);
    bar->setTranslucent(false);
  }

  auto moreButton = kit::Button::create(kit::ButtonType::Custom, {0, 0, 44, 44});
  moreButton->setImage(kit::namedImage("more"), kit::ControlStateNormal);
  moreButton->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  moreButton->titleLabel()->setFont(kit::Font::systemFont(17));
  moreButton->addTarget(kit::weakly(this, [](DetailViewController& self, kit::Control&) { self.more(); }),
                        kit::ControlEventTouchUpInside);
  navigationItem()->setRightBarButtonItems(
      {kit::BarButtonItem::fixedSpace(-12), kit::BarButtonItem::withCustomView(moreButton)});

  auto backButton = kit::Button::create(kit::ButtonType::Custom, {0, 0, 60, 44});
  backButton->setTitle("返回", kit::ControlStateNormal);
  backButton->setImage(kit::namedImage("return"), kit::ControlStateNormal);
  backButton->setImageEdgeInsets({0, -5, 0, 0});
  backButton->setTitleColor(kit::Color::gray(), kit::ControlStateHighlighted);
  backButton->addTarget(kit::weakly(this, [](DetailViewController& self, kit::Control&) { self.back(); }),
                        kit::ControlEventTouchUpInside);
  navigationItem()->setLeftBarButtonItems(
      {kit::BarButtonItem::fixedSpace(-12), kit::BarButtonItem::withCustomView(backButton)});
}

void DetailViewController::createTableView() {
  _tableView = kit::TableView::create({0, 0, ScreenMetrics::width(), view()->frame().height() - ScreenMetrics::kBarsHeight - 60});
  _tableView->setBackgroundColor(kit::Color::fromRGB(238, 238, 238));
  _tableView->setShowsVerticalScrollIndicator(false);
  _tableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
  _tableView->setSeparatorInset({});
  _tableView->registerClass<CommentTableViewCell>("cell");
  _tableView->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self()));
  _tableView->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self()));
  view()->addSubview(_tableView);
}

void DetailViewController::initInputBar() {
  inputBar_ = CommentInputBar::create({0, ScreenMetrics::height() - ScreenMetrics::kBarsHeight - 60, ScreenMetrics::width(), 60});
  inputBar_->setBackgroundColor(kit::Color::fromRGB(216, 216, 216));
  inputBar_->setDelegate(std::weak_ptr<CommentInputBarDelegate>(self()));
  view()->addSubview(inputBar_);
}

void DetailViewController::viewWillAppear(bool) {
  // The edge swipe goes back although the back button is our own.
  if (auto nav = navigationController()) {
    if (const auto& pop = nav->interactivePopGestureRecognizer()) pop->setDelegate({});
  }
}

void DetailViewController::viewDidAppear(bool) { addrefreshControl(); }

void DetailViewController::addrefreshControl() {
  TableViewPullRefresh::setup(*_tableView);
  TableViewPullRefresh::setPullDownEnable(*_tableView, true);
  TableViewPullRefresh::setLoadingBlock(
      *_tableView, kit::weakly(this, [](DetailViewController& self, bool isPullDown) {
        if (isPullDown) {
          self.requestData();
        } else {
          self.loadMoreComment();
        }
      }));
  // Held by the screen, so a screen popped within the delay starts nothing.
  pullDown_ = kit::DelayedCall(kPullDelay, kit::weakly(this, [](DetailViewController& self) {
    TableViewPullRefresh::startPullDownAnimate(*self._tableView);
  }));
}

void DetailViewController::back() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// --- Table sections ---

bool DetailViewController::heightForHeaderInSection(kit::TableView&, long, double& height) {
  height = _commentArray ? 50 : 0;
  return true;
}

std::shared_ptr<kit::View> DetailViewController::viewForHeaderInSection(kit::TableView&, long) {
  const double W = ScreenMetrics::width();
  auto header = kit::View::create({0, 0, W, 50});
  header->setBackgroundColor(kit::Color::white());
  for (double y : {0.0, 49.0}) {
    auto line = kit::View::create({0, y, W, 1});
    line->setBackgroundColor(kit::Color::fromRGB(232, 232, 232));
    header->addSubview(line);
  }
  auto mark = kit::ImageView::create({15, 14, 6, 22});
  mark->setImage(kit::namedImage("title"));
  header->addSubview(mark);
  auto label = kit::Label::create({27, 15, 40, 20});
  label->setText("评论");
  label->setFont(kit::Font::systemFont(17));
  label->setTextColor(kit::Color::fromRGB(51, 51, 51));
  label->setTextAlignment(kit::TextAlignment::Center);
  header->addSubview(label);
  return header;
}

std::shared_ptr<kit::View> DetailViewController::tableViewFooter() {
  if (!_commentArray || !_commentArray->empty()) return kit::View::create({});
  const double W = ScreenMetrics::width();
  auto footer = kit::View::create({0, 0, W, 150});
  auto image = kit::namedImage("uncomment");
  const kit::Size size = image ? image->size() : kit::Size{};
  auto imageView = kit::ImageView::create({(W - size.width) / 2, 50, size.width, size.height});
  imageView->setImage(image);
  footer->addSubview(imageView);
  auto label = kit::Label::create({(W - 100) / 2, size.height + 65, 100, 20});
  label->setText(kNoComments);
  label->setTextAlignment(kit::TextAlignment::Center);
  label->setFont(kit::Font::systemFont(13));
  label->setTextColor(kit::Color::fromRGB(202, 202, 202));
  footer->addSubview(label);
  return footer;
}

void DetailViewController::scrollViewWillBeginDragging(kit::ScrollView&) {
  if (auto window = kit::Application::shared().keyWindow()) window->endEditing(true);
}

// --- Banner ---

std::string DetailViewController::publisherId() {
  return kit::Configuration::shared().adPublisherId();
}

}  // namespace mirthly
