// The holder is made once per process; ctest runs every case in a process of its own, so each
// case below sees it made fresh.
#include "common/MyAdView.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kit/foundation/Paths.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

// Construction and destruction reset the shared configuration and application, so values set by
// one case don't reach another. The visible window holds two screen-sized feeds as hosts for the
// banner.
class MyAdViewTest : public ::testing::Test {
 protected:
  MyAdViewTest() {
    kit::Configuration::shared().reset();
    kit::Application::shared().resetForTesting();
    window->makeKeyAndVisible();
    window->addSubview(firstFeed);
    window->addSubview(secondFeed);
  }
  ~MyAdViewTest() override {
    kit::Configuration::shared().reset();
    kit::Application::shared().resetForTesting();
  }

  // What a feed's initAdView does with the shared banner.
  static void place(const std::shared_ptr<kit::View>& feed) {
    const double W = kit::Screen::main().bounds().width();
    const double H = kit::Screen::main().bounds().height();
    auto banner = MyAdView::sharedInstance()->sharedAdView();
    banner->setFrame(kit::Rect(W, H - 49 - 35, W, 49));
    feed->addSubview(banner);
  }

  kit::testing::TestHome home;
  std::shared_ptr<kit::Window> window = kit::Window::create();
  std::shared_ptr<kit::View> firstFeed = kit::View::create(kit::Screen::main().bounds());
  std::shared_ptr<kit::View> secondFeed = kit::View::create(kit::Screen::main().bounds());
};

// The ids are set before the first sharedInstance call because the holder reads them when it
// builds the banner. The banner starts at once, and its creative appears only after a main-loop
// turn.
TEST_F(MyAdViewTest, OneHolderOneStartedBannerAnsweringWithTheConfiguredIds) {
  kit::Configuration::shared().set("ad_banner_unit", "unit-7");
  kit::Configuration::shared().set("ad_publisher_id", "pub-7");
  auto holder = MyAdView::sharedInstance();
  ASSERT_TRUE(holder);
  EXPECT_EQ(MyAdView::sharedInstance(), holder);
  auto banner = holder->sharedAdView();
  ASSERT_TRUE(banner);
  EXPECT_EQ(MyAdView::sharedInstance()->sharedAdView(), banner);
  EXPECT_EQ(banner->frame(), kit::Rect(0, 0, kit::Screen::main().bounds().width(), 49));
  EXPECT_EQ(banner->adUnitTag(), "unit-7");
  EXPECT_EQ(banner->adType(), 0);
  // The delegate is compared as the holder cast to the delegate type.
  EXPECT_EQ(banner->delegate(), std::static_pointer_cast<kit::AdBannerDelegate>(holder));
  EXPECT_EQ(holder->publisherId(), "pub-7");
  EXPECT_TRUE(banner->isStarted());
  home.advance(0);
  EXPECT_TRUE(banner->creativeView());
  EXPECT_FALSE(holder->superview()) << "the holder itself is never shown";
}

TEST_F(MyAdViewTest, TheBannerShowsOnlyInTheFeedThatPlacedItLast) {
  place(firstFeed);
  auto banner = MyAdView::sharedInstance()->sharedAdView();
  EXPECT_EQ(banner->superview(), firstFeed);
  place(secondFeed);
  EXPECT_EQ(banner->superview(), secondFeed);
  EXPECT_TRUE(firstFeed->subviews().empty());
  place(firstFeed);
  EXPECT_TRUE(secondFeed->subviews().empty());
  EXPECT_EQ(firstFeed->subviews().size(), 1u);
}

// With ads disabled in the configuration, the banner is still placed and stays empty: no creative
// and no subviews after a second.
TEST_F(MyAdViewTest, AFailedAdLeavesTheEmptyBannerInPlace) {
  kit::Configuration::shared().set("ad_banner_enabled", "false");
  place(firstFeed);
  home.advance(1);
  auto banner = MyAdView::sharedInstance()->sharedAdView();
  EXPECT_EQ(banner->superview(), firstFeed);
  EXPECT_FALSE(banner->creativeView());
  EXPECT_TRUE(banner->subviews().empty());
}

TEST_F(MyAdViewTest, ClosingTheLandingPageWritesOneLogLine) {
  auto banner = MyAdView::sharedInstance()->sharedAdView();
  // One main-loop turn loads the creative before the tap.
  home.advance(0);
  banner->setFrame(kit::Rect(0, 500, kit::Screen::main().bounds().width(), 49));
  secondFeed->addSubview(banner);  // the feed on top
  kit::testing::TouchDriver touch(*window);
  touch.tap(*banner);
  home.advance(0);
  std::ifstream in(kit::paths::caches() / "Logs" / "mirthly.log");
  std::stringstream log;
  log << in.rdbuf();
  const std::string text = log.str();
  const auto first = text.find("banner ad landing page closed");
  ASSERT_NE(first, std::string::npos);
  // Searching again from just past the first hit checks that the line is not written twice.
  EXPECT_EQ(text.find("banner ad landing page closed", first + 1), std::string::npos);
}

}  // namespace
}  // namespace mirthly
