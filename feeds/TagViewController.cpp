/*
 * Sets up the page for one tag on ChannelFeedScreen, with TagTableViewCell rows that report taps
 * back to it. Loading sets a white background, then the navigation bar, the table and a bottom
 * banner, in that order. Every appearance adds the refresh control and, kRefreshDelay seconds
 * later, starts the pull-down animation if the table still exists.
 */
#include "feeds/TagViewController.h"

#include "common/BackButton.h"
#include "common/BannerDelegate.h"
#include "common/TableViewPullRefresh.h"
#include "common/Theme.h"
#include "feeds/FeedRowClass.h"
#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/Weakly.h"
#include "kit/services/Configuration.h"
#include "kit/ui/Color.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"

namespace mirthly {

TagViewController::TagViewController(std::string tagId, std::string tag)
    : ChannelFeedScreen(
          FeedScreenConfig::of(FeedKind::Tag),
          feedRowClass<TagTableViewCell>([](TagTableViewCell& cell, ChannelFeedScreen& screen) {
            cell.setDelegate(
                std::dynamic_pointer_cast<TagTableViewCellDelegate>(screen.shared_from_this()));
          })),
      tagId_(std::move(tagId)),
      tag_(std::move(tag)) {}

void TagViewController::viewDidLoad() {
  view()->setBackgroundColor(kit::Color::white());
  initnavigationBar();
  inittableView();
  initAdView();
}

void TagViewController::initnavigationBar() {
  setTitle(tag_);
  const kit::Color orange = Theme::color();
  if (auto nav = navigationController()) {
    const auto& bar = nav->navigationBar();
    bar->setTitleTextAttributes({kit::Font::systemFont(19), kit::Color::white()});
    bar->setBarTintColor(orange);
    bar->setTranslucent(false);
  }
  // The shared appearance is set too, so bars beyond this navigation controller take the same
  // colour.
  kit::NavigationBar::appearance().barTintColor = orange;

  // The system versions the app runs on all pull the item to the bar's edge.
  BackButton::install(*navigationItem(), -12,
                      kit::weakly(this, [](TagViewController& self) { self.back(); }));
}

void TagViewController::back() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void TagViewController::viewWillAppear(bool /*animated*/) {
  // The custom back button replaces the system one; the edge swipe still goes back.
  if (auto nav = navigationController()) nav->interactivePopGestureRecognizer()->setDelegate({});
}

void TagViewController::viewDidAppear(bool /*animated*/) {
  addrefreshControl();
  // A weak pointer, so the pending call neither keeps the table alive nor touches it once it is
  // gone.
  std::weak_ptr<kit::TableView> table = tableView();
  refreshStart_ = kit::DelayedCall(kRefreshDelay, [table] {
    if (auto t = table.lock()) TableViewPullRefresh::startPullDownAnimate(*t);
  });
}

void TagViewController::initAdView() {
  const kit::Rect screen = kit::Screen::main().bounds();
  // 50 high along the screen's bottom: on a 667-high screen it starts at y 617.
  auto banner = kit::AdBannerView::create({0, screen.height() - 50, screen.width(), 50});
  banner->setAdUnitTag(kit::Configuration::shared().adBannerUnit());
  banner->setAdType(0);
  banner->setDelegate(BannerDelegate::shared());
  view()->addSubview(banner);
  banner->start();
  // Handed over last, because every earlier use of banner needs it before the move empties it.
  setSharedAdView(std::move(banner));
}

}  // namespace mirthly
