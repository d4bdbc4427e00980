/*
 * Sets up the recommend feed on ChannelFeedScreen, with rows that report taps back to this screen,
 * and starts listening for "getPoint" once the view loads. getPoint shows the second guide page at
 * most once, placed from the first visible row's height.
 */
#include "feeds/RecommendViewController.h"

#include "account/UserGuideView.h"
#include "common/ScreenMetrics.h"
#include "feeds/FeedRowClass.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Screen.h"

namespace mirthly {

RecommendViewController::RecommendViewController()
    : ChannelFeedScreen(
          FeedScreenConfig::of(FeedKind::Recommend),
          feedRowClass<MyTableViewCell>([](MyTableViewCell& cell, ChannelFeedScreen& screen) {
            // The cast is empty if the screen is not a MyTableViewCellDelegate.
            cell.setDelegate(
                std::dynamic_pointer_cast<MyTableViewCellDelegate>(screen.shared_from_this()));
          })) {}

void RecommendViewController::viewDidLoad() {
  ChannelFeedScreen::viewDidLoad();
  getPointObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      "getPoint", kit::weakly(this, [](RecommendViewController& self, const kit::Notification&) {
        self.getPoint();
      }));
}

void RecommendViewController::getPoint() {
  auto& defaults = kit::UserDefaults::standard();
  if (defaults.boolForKey("isShowGuideView")) return;
  if (!tableView()) return;
  const auto cells = tableView()->visibleCells();
  // With no row to point at the page waits for a later "getPoint" instead of being lost.
  if (cells.empty()) return;
  // The flag is set only once a row exists, and before the page shows, so later notifications stop
  // at the check above.
  defaults.setBool("isShowGuideView", true);
  defaults.synchronize();
  const kit::Rect screen = kit::Screen::main().bounds();
  const double w = screen.width();
  const double h = tableView()->convertRectTo(cells.front()->frame(), view().get()).height();
  const double y = h - 43 + ScreenMetrics::kBarsHeight + 40;
  // Left edge of a 60-wide box centred in the last quarter: for w 375, 281.25 + (93.75 - 60) / 2 =
  // 298.125.
  const double x = w * 0.25 * 3 + (w * 0.25 - 60) * 0.5;
  UserGuideView::showSecondGuidePageWithPoint(
      {x, y < screen.height() - 120 ? y : screen.height() * 0.5});
}

}  // namespace mirthly
