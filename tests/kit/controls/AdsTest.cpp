/*
 * Drives the splash and banner ads with the fixture's clock and touches. One recorder logs each
 * delegate callback as a short tag, so the tests can compare whole sequences. Each test sets
 * switches or durations in the shared Configuration, creates an ad and starts it, then advances
 * `home` so that results arrive on a later turn. The splash and the banner log the same "shown",
 * "failed" and "clicked" tags, and each test uses only one kind, so a sequence never mixes the
 * two.
 */
#include <string>
#include <vector>

#include "UiFixture.h"
#include "kit/controls/AdBannerView.h"
#include "kit/controls/AdSplash.h"
#include "kit/services/Configuration.h"

namespace kit {
namespace {

// Records every callback of both ad kinds in order.
class Recorder : public AdSplashDelegate, public AdBannerDelegate {
 public:
  // Tags in call order. The setup questions (publisherId, location) are logged too, so a sequence
  // shows when the ad asked its delegate for data, not only its outcomes.
  std::vector<std::string> events;
  // Returned by locationAllowed and left false in every test, so only the asking is checked.
  bool allowLocation = false;

  std::string publisherId() override {
    events.push_back("publisherId");
    return "pub-1";
  }
  bool locationAllowed() override {
    events.push_back("location");
    return allowLocation;
  }
  void splashDidShow(AdSplash&) override { events.push_back("shown"); }
  void splashDidFail(AdSplash&, const std::string&) override { events.push_back("failed"); }
  void splashDidDismiss(AdSplash&) override { events.push_back("dismissed"); }
  void splashDidClick(AdSplash&) override { events.push_back("clicked"); }
  void adWillShow(AdBannerView&) override { events.push_back("willShow"); }
  void adDidFail(AdBannerView&, const std::string&) override { events.push_back("failed"); }
  void adDidShow(AdBannerView&) override { events.push_back("shown"); }
  void adDidClick(AdBannerView&) override { events.push_back("clicked"); }
  void landingPageDidClose(AdBannerView&) override { events.push_back("landingClosed"); }
};

using Events = std::vector<std::string>;

// Each test gets a fresh recorder and a 375 by 577 container that is already in the fixture's
// window, so a splash creative added to it is on screen.
class AdsTest : public UiFixture {
 protected:
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<View> container = View::create(Rect(0, 0, 375, 577));

  void SetUp() override { window->addSubview(container); }
};

TEST_F(AdsTest, SplashShowsItsCreativeThenDismissesAfterTheConfiguredTime) {
  // Read as seconds: 1.5 s later the splash is still Shown, and after 0.6 s more (2.1 s in all) it
  // has been dismissed.
  Configuration::shared().set("splash_duration", "2");
  auto splash = AdSplash::create(recorder, "splash-unit", true);
  splash->loadAndDisplayUsingContainerView(container);
  EXPECT_EQ(recorder->events, (Events{"publisherId"})) << "results come on a later turn";
  home.advance(0);
  EXPECT_EQ(recorder->events, (Events{"publisherId", "shown"}));
  ASSERT_TRUE(splash->creativeView());
  EXPECT_EQ(splash->creativeView()->superview(), container);
  EXPECT_EQ(splash->creativeView()->frame(), container->bounds());
  EXPECT_TRUE(splash->creativeView()->image()) << "the bundle has the splash creative";

  // The tap is reported but does not end the splash; dismissal still waits for the configured
  // time.
  touch.tap(*splash->creativeView());
  EXPECT_EQ(recorder->events.back(), "clicked");
  home.advance(1.5);
  EXPECT_EQ(splash->state(), AdSplash::State::Shown);
  home.advance(0.6);
  EXPECT_EQ(recorder->events, (Events{"publisherId", "shown", "clicked", "dismissed"}));
  EXPECT_TRUE(container->subviews().empty());
  EXPECT_EQ(splash->state(), AdSplash::State::Dismissed);
}

TEST_F(AdsTest, SplashFailsWhenSwitchedOffAndStaysQuietWithoutItsDelegate) {
  // Even when switched off, the load asks for the publisher id before it reports the failure, and
  // it adds nothing to the container.
  Configuration::shared().set("ad_splash_enabled", "false");
  auto failing = AdSplash::create(recorder, "splash-unit", true);
  failing->loadAndDisplayUsingContainerView(container);
  home.advance(10);
  EXPECT_EQ(recorder->events, (Events{"publisherId", "failed"}));
  EXPECT_TRUE(container->subviews().empty());

  // Taps refused, then the delegate cleared (the app's "enter" button): no click, no dismissal
  // report, but the creative still goes away.
  Configuration::shared().reset();
  recorder->events.clear();
  auto quiet = AdSplash::create(recorder, "splash-unit", false);
  quiet->loadAndDisplayUsingContainerView(container);
  home.advance(0);
  ASSERT_TRUE(quiet->creativeView());
  touch.tap(*quiet->creativeView());
  // Cleared before the 5 s advance, so the dismissal that empties the container afterwards reaches
  // no delegate.
  quiet->setDelegate({});
  home.advance(5);
  EXPECT_EQ(recorder->events, (Events{"publisherId", "shown"}));
  EXPECT_TRUE(container->subviews().empty());
}

TEST_F(AdsTest, BannerDrawsItsCreativeAndReportsTheCallbacksInOrder) {
  auto banner = AdBannerView::create(Rect(0, 0, 375, 49));
  banner->setAdUnitTag("banner-unit");
  banner->setAdType(0);
  banner->setDelegate(recorder);
  window->addSubview(banner);
  // The second start adds no second set of callbacks: the sequence after advance holds each tag
  // once.
  banner->start();
  banner->start();
  // start delivers nothing synchronously.
  EXPECT_TRUE(recorder->events.empty());
  home.advance(0);
  // The banner asks for both publisherId and location before willShow; the splash above asks only
  // for publisherId.
  EXPECT_EQ(recorder->events, (Events{"publisherId", "location", "willShow", "shown"}));
  ASSERT_TRUE(banner->creativeView());
  EXPECT_EQ(banner->creativeView()->frame(), Rect(0, 0, 375, 49));
  // The feeds move the banner as a 50-point frame: the creative follows.
  banner->setFrame(Rect(0, 533, 375, 50));
  EXPECT_EQ(banner->creativeView()->frame(), Rect(0, 0, 375, 50));

  recorder->events.clear();
  // The stand-in has no landing page: "closed" follows the click on the next turn.
  touch.tap(*banner);
  home.advance(0);
  EXPECT_EQ(recorder->events, (Events{"clicked", "landingClosed"}));
}

TEST_F(AdsTest, AFailedBannerStaysEmptyAndAGoneDelegateIsNotCalled) {
  Configuration::shared().set("ad_banner_enabled", "false");
  auto banner = AdBannerView::create(Rect(0, 0, 375, 49));
  banner->setDelegate(recorder);
  banner->start();
  home.advance(0);
  // On failure, neither willShow nor shown is reported, and no creative view is made.
  EXPECT_EQ(recorder->events, (Events{"publisherId", "location", "failed"}));
  EXPECT_FALSE(banner->creativeView());
  EXPECT_TRUE(banner->subviews().empty());

  Configuration::shared().reset();
  auto orphan = AdBannerView::create(Rect(0, 0, 375, 49));
  {
    auto shortLived = std::make_shared<Recorder>();
    orphan->setDelegate(shortLived);
  }
  orphan->start();
  home.advance(0);
  EXPECT_TRUE(orphan->creativeView()) << "the ad shows even with nobody listening";
}

}  // namespace
}  // namespace kit
