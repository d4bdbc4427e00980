// What only one screen has: the recommend list's second guide page and the tag page's bar,
// banner and refresh on every appearance.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FeedTestSupport.h"
#include "account/UserGuideView.h"
#include "common/MyAdView.h"
#include "feeds/ImageViewController.h"
#include "feeds/RecommendViewController.h"
#include "feeds/TagViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/media/ImageCache.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"

namespace mirthly::feedtest {
namespace {

// Each test shows one screen in a fresh 375 x 667 window. The registry is reset at both ends of
// the test and the configuration on the way out.
class ScreenPartsTest : public ::testing::Test {
 protected:
  ScreenPartsTest() {
    ScreenRegistry::shared().reset();
    kit::Application::shared().resetForTesting();
  }
  ~ScreenPartsTest() override {
    ScreenRegistry::shared().reset();
    kit::Configuration::shared().reset();
    kit::Application::shared().resetForTesting();
  }
  void show(const std::shared_ptr<kit::ViewController>& first) {
    nav = kit::NavigationController::create(first);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutPass();
  }
  // The guide page on show: it lies on the window itself, over every screen.
  std::shared_ptr<UserGuideView> guide() {
    // Only a guide attached directly to the window counts, so a guide nested inside a screen is
    // not found.
    return window->findDescendant<UserGuideView>(
        [&](const UserGuideView& g) { return g.superview() == window; });
  }

  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<kit::NavigationController> nav;
};

// The guide's pointer needs a visible row to point at. Once the guide shows, isShowGuideView is
// set and later "getPoint" posts show nothing.
TEST_F(ScreenPartsTest, TheSecondGuidePagePointsAtTheFirstRowOnceAndWaitsForARow) {
  auto recommend = std::make_shared<RecommendViewController>();
  show(recommend);
  auto& defaults = kit::UserDefaults::standard();
  // No row yet: nothing shows, and the page is not given up.
  kit::NotificationCenter::defaultCenter().post("getPoint");
  EXPECT_FALSE(guide());
  EXPECT_FALSE(defaults.boolForKey("isShowGuideView"));

  // A one-time /home answer with two recommend records, loaded by starting the pull-down by hand.
  // Two seconds is enough for its delays to pass.
  net.respondOnce("POST", "/home", body(answer(records(FeedKind::Recommend, {1, 2})).dump()));
  TableViewPullRefresh::startPullDownAnimate(*recommend->tableView());
  home.advance(2);
  window->layoutPass();
  ASSERT_FALSE(recommend->tableView()->visibleCells().empty());
  kit::NotificationCenter::defaultCenter().post("getPoint");
  auto shown = guide();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(defaults.boolForKey("isShowGuideView"));
  // The pointer's x is fixed at 298.125 in the 375-wide window.
  EXPECT_DOUBLE_EQ(shown->myImgView()->frame().x(), 298.125);
  const double h = recommend->tableView()->visibleCells().front()->frame().height();
  // The pointer's y is the row height - 43 + 64 + 40, kept only while it stays below 667 - 120 =
  // 547. Otherwise the pointer centres at 333.5. For example, a 100-high row gives 161.
  const double y = h - 43 + 64 + 40;
  EXPECT_DOUBLE_EQ(shown->myImgView()->frame().y(), y < 667 - 120 ? y : 667 * 0.5);
  shown->removeFromSuperview();
  // isShowGuideView is already set, so this post shows nothing.
  kit::NotificationCenter::defaultCenter().post("getPoint");
  EXPECT_FALSE(guide());
}

TEST_F(ScreenPartsTest, TheTagPageHasItsBackButtonItsBannerAndRefreshesEachTimeItShows) {
  // The page's own banner delegate reads this publisher id.
  kit::Configuration::shared().set("ad_publisher_id", "pub-7");
  auto base = std::make_shared<kit::ViewController>();
  show(base);
  // Every /Tag answer lands 1 s after its request. The request sent at 0.6 s is therefore still
  // running at 0.95 s and is answered by 1.95 s.
  net.respond("POST", "/Tag", body(answer(records(FeedKind::Tag, {1, 2})).dump(), 1.0));
  // The tag id "12" is sent as the tagid form value, and the tag name becomes the title.
  auto page = std::make_shared<TagViewController>("12", "冷笑话");
  nav->pushViewController(page, false);
  window->layoutPass();
  EXPECT_EQ(page->title(), "冷笑话");
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "冷笑话");
  const auto& left = page->navigationItem()->leftBarButtonItems();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]->width(), -12);
  auto back = std::dynamic_pointer_cast<kit::Button>(left[1]->customView());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->titleForState(kit::ControlStateNormal), "返回");
  EXPECT_EQ(back->bounds(), (kit::Rect{0, 0, 60, 44}));
  // The table spans the window's height less 64.
  EXPECT_EQ(page->tableView()->frame().height(), 667 - 64);

  // The page keeps its own banner rather than the shared one. It is started at once and sits 50
  // high at the bottom.
  const auto& banner = page->sharedAdView();
  ASSERT_TRUE(banner);
  EXPECT_NE(banner, MyAdView::sharedInstance()->sharedAdView());
  EXPECT_EQ(banner->superview(), page->view());
  EXPECT_EQ(banner->frame(), (kit::Rect{0, 667 - 50, 375, 50}));
  EXPECT_TRUE(banner->isStarted());
  EXPECT_EQ(banner->delegate()->publisherId(), "pub-7");
  EXPECT_TRUE(banner->delegate()->locationAllowed());

  // 0.1 s after it shows, a pull-down start; the request 0.5 s later.
  home.advance(0.55);
  EXPECT_EQ(net.requestsTo("/Tag").size(), 0u);
  home.advance(0.1);
  ASSERT_EQ(net.requestsTo("/Tag").size(), 1u);
  EXPECT_EQ(net.lastRequest("/Tag")->formValue("tagid"), "12");

  // Shown again while that refresh runs: no second request.
  auto over = std::make_shared<kit::ViewController>();
  // Pushing another screen and popping it makes the page appear again.
  nav->pushViewController(over, false);
  nav->popViewControllerAnimated(false);
  home.advance(0.3);
  EXPECT_EQ(net.requestsTo("/Tag").size(), 1u);
  home.advance(1);
  EXPECT_EQ(page->dataArray().size(), 2u);

  // Back after it ended: a new refresh.
  home.advance(2);
  nav->pushViewController(over, false);
  nav->popViewControllerAnimated(false);
  // The refresh from this appearance starts 0.1 s in and sends its request 0.5 s after that, so
  // 0.7 s covers it.
  home.advance(0.7);
  EXPECT_EQ(net.requestsTo("/Tag").size(), 2u);

  // The back button pops it.
  kit::testing::TouchDriver(*window).tap(*back);
  home.advance(1);
  EXPECT_EQ(nav->topViewController(), base);
}

TEST_F(ScreenPartsTest, AMemoryWarningOnThePictureListClearsTheImageDiskCache) {
  auto pictures = std::make_shared<ImageViewController>();
  show(pictures);
  auto& cache = kit::ImageCache::shared();
  ASSERT_TRUE(cache.storeImageDataToDisk("bytes", "http://img.test/a.jpg"));
  // The warning goes through the navigation controller to the picture list. The test expects the
  // picture list to empty the image disk cache in response.
  nav->sendMemoryWarning();
  EXPECT_FALSE(cache.diskImageData("http://img.test/a.jpg"));
}

}  // namespace
}  // namespace mirthly::feedtest
