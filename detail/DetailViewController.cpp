/*
 * Runs the detail screen. viewDidLoad builds the navigation bar, the table with its
 * DetailCommentList, and the comment input bar. viewDidAppear installs pull-to-refresh: pulling
 * down reloads the item and pulling up loads more comments. The comment list's callbacks set the
 * reply and report targets that later sends use. The screen must be owned by a shared_ptr made
 * through create, since self() and the input bar's delegate depend on shared_from_this.
 */
#include "detail/DetailViewController.h"

#include "common/BackButton.h"
#include "common/MemberSession.h"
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

// shown_ is derived from kind_, so kind_ must stay declared before shown_ in the class, or shown_
// would read an uninitialised pointer.
DetailViewController::DetailViewController(std::string contentId, std::string type, int index)
    : _contentId(std::move(contentId)),
      _type(std::move(type)),
      kind_(ContentKind::forType(_type)),
      shown_(&DetailContent::shownKind(kind_)),
      _index(index) {}

DetailViewController::~DetailViewController() {
  // Cancels a share-picture download still running when the screen goes away.
  if (shareImageTask_) shareImageTask_->cancel();
  // No timer and no bubble outlives the screen.
  if (barrageView_) barrageView_->stop();
}

std::shared_ptr<DetailViewController> DetailViewController::self() {
  // shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the screen.
  return std::static_pointer_cast<DetailViewController>(shared_from_this());
}

// --- Frame ---

void DetailViewController::viewDidLoad() {
  view()->setBackgroundColor(kit::Color::fromRGB(249, 249, 249));
  initnavigationBar();
  createTableView();
  initInputBar();
  if (kit::UserDefaults::standard().boolForKey("showTips")) showTipsView();
  // A commentId of "0" makes the next comment go to the item itself, not to a comment.
  commentId = "0";
  pageIndex_ = 2;
  // Only a type that names the video kind warns. A code naming no kind is shown as video but gets
  // no cellular warning.
  cellularWarning_.checkReachability(/*warns=*/kind_ && kind_->is(ContentKind::Video));
}

void DetailViewController::initnavigationBar() {
  setTitle(kTitle);
  const kit::Color orange = Theme::color();
  // The appearance call sets the default for every navigation bar; the bar of the current stack is
  // then set directly.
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
  moreButton->addTarget(
      kit::weakly(this, [](DetailViewController& self, kit::Control&) { self.more(); }),
      kit::ControlEventTouchUpInside);
  // The negative fixed space pulls the more button toward the screen edge.
  navigationItem()->setRightBarButtonItems(
      {kit::BarButtonItem::fixedSpace(-12), kit::BarButtonItem::withCustomView(moreButton)});

  BackButton::install(*navigationItem(), -12,
                      kit::weakly(this, [](DetailViewController& self) { self.back(); }));
}

void DetailViewController::createTableView() {
  // The table ends 60 points above the bars' bottom, which is where the 60-point input bar begins.
  _tableView = kit::TableView::create(
      {0, 0, ScreenMetrics::width(), view()->frame().height() - ScreenMetrics::kBarsHeight - 60});
  _tableView->setTag(kCommentTable);
  _tableView->setBackgroundColor(kit::Color::fromRGB(238, 238, 238));
  _tableView->setShowsVerticalScrollIndicator(false);
  _tableView->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
  _tableView->setSeparatorInset({});
  view()->addSubview(_tableView);
  commentList_ = DetailCommentList::create(_tableView);
  commentList_->onReplyTarget = kit::weakly(
      this,
      [](DetailViewController& self, const std::string& infoId, const std::string& commentId) {
        // The comment's "Comm_ID" becomes both the report target and the reply target.
        self.infoId = infoId;
        self.reportId = commentId;
        self.commentId = commentId;
      });
  commentList_->onReplyChosen =
      kit::weakly(this, [](DetailViewController& self) { self.inputBar_->popUp(); });
  commentList_->onReportChosen = kit::weakly(this, [](DetailViewController& self) {
    // A signed-out member sees the login screen, and no report card opens.
    if (!MemberSession::isLoggedIn()) {
      self.showLoginViewController();
      return;
    }
    // `reportId` is the comment's "Comm_ID", sent with the page's type.
    self.signIn().presentCard(PopupViewTypeReport);
  });
  commentList_->onMenuClosed = kit::weakly(this, [](DetailViewController& self, bool replied) {
    // A menu left without "评论" must not make the next comment a reply.
    if (!replied) self.commentId = "0";
  });
}

void DetailViewController::initInputBar() {
  inputBar_ = CommentInputBar::create(
      {0, ScreenMetrics::height() - ScreenMetrics::kBarsHeight - 60, ScreenMetrics::width(), 60});
  inputBar_->setTag(kInputBar);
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
  // The table must be set up before pull-down is enabled and the loading block is attached.
  TableViewPullRefresh::setup(*_tableView);
  TableViewPullRefresh::setPullDownEnable(*_tableView, true);
  TableViewPullRefresh::setLoadingBlock(
      *_tableView, kit::weakly(this, [](DetailViewController& self, bool isPullDown) {
        // A pull-down reloads the item and its first page; a pull-up asks for the next comment
        // page.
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

// --- Table footer ---

std::shared_ptr<kit::View> DetailViewController::tableViewFooter() {
  // Only a loaded but empty list gets the "no comments" footer. Before the first answer (null) or
  // with comments, the footer is an empty view.
  if (!_commentArray || !_commentArray->empty()) return kit::View::create({});
  const double W = ScreenMetrics::width();
  auto footer = kit::View::create({0, 0, W, 150});
  auto image = kit::namedImage("uncomment");
  const kit::Size size = image ? image->size() : kit::Size{};
  auto imageView = kit::ImageView::create({(W - size.width) / 2, 50, size.width, size.height});
  imageView->setImage(image);
  footer->addSubview(imageView);
  // The label sits 15 points under the image, whose top is at 50. A missing image counts as zero
  // size, which puts the label at 65.
  auto label = kit::Label::create({(W - 100) / 2, size.height + 65, 100, 20});
  label->setText(kNoComments);
  label->setTextAlignment(kit::TextAlignment::Center);
  label->setFont(kit::Font::systemFont(13));
  label->setTextColor(kit::Color::fromRGB(202, 202, 202));
  footer->addSubview(label);
  return footer;
}

}  // namespace mirthly
