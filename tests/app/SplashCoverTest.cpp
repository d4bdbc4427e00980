// The splash cover, its countdown and the three ways it ends, each posting "updateUI" once.

#include "AppDelegateTestFixture.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace mirthly::testing {
namespace {

using SplashCoverTest = AppDelegateTestFixture;

TEST_F(SplashCoverTest, CoversTheWindowWithTheLogoAndKeepsTheEnterButtonAside) {
  kit::Screen::main().setSize({414, 736});
  launch();
  const auto cover = delegate->customSplashView();
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->superview(), delegate->window());
  EXPECT_EQ(delegate->window()->subviews().back(), cover);  // over the root screen
  EXPECT_EQ(cover->frame(), (kit::Rect{0, 0, 414, 736}));
  EXPECT_EQ(cover->backgroundColor(), kit::Color::white());
  EXPECT_TRUE(cover->isUserInteractionEnabled());

  const auto adPlace = cover->viewWithTag(AppDelegate::kSplashAdTag);
  ASSERT_TRUE(adPlace);
  EXPECT_EQ(adPlace->superview(), cover);
  EXPECT_EQ(adPlace->frame(), (kit::Rect{0, 0, 414, 736 - 90}));
  const auto logo = delegate->logoView();
  EXPECT_EQ(logo->superview(), cover);
  EXPECT_EQ(logo->frame(), (kit::Rect{(414 - 200) / 2.0, 736 - 75, 200, 60}));
  EXPECT_EQ(logo->contentMode(), kit::ContentMode::ScaleAspectFit);
  ASSERT_TRUE(logo->image());
  EXPECT_EQ(logo->image()->name(), "img_splash_logo");

  const auto enter = delegate->enterBtn();
  ASSERT_TRUE(enter);
  EXPECT_FALSE(enter->superview());
  EXPECT_EQ(enter->frame(), (kit::Rect{414 - 80, 736 - 75, 64, 25}));
  ASSERT_TRUE(enter->backgroundImageForState(kit::ControlStateNormal));
  EXPECT_EQ(enter->backgroundImageForState(kit::ControlStateNormal)->name(), "enter");

  ASSERT_TRUE(delegate->splash());
  EXPECT_EQ(delegate->splash()->adUnitTag(), kit::Configuration::shared().adSplashUnit());
  EXPECT_TRUE(delegate->splash()->canSplashClick());
  EXPECT_EQ(delegate->publisherId(), kit::Configuration::shared().adPublisherId());
}

// Each case drives the splash through a run of events and checks what the member sees.
TEST_F(SplashCoverTest, EndsOnceWhicheverWayItEnds) {
  enum class Event { Tick, Enter, Wait };
  struct Case {
    const char* name;
    const char* enabled;   // ad_splash_enabled
    const char* duration;  // splash_duration: seconds from shown to dismissed
    std::vector<Event> events;
    bool buttonEverShown;
  };
  using E = Event;
  const Case cases[] = {
      // Enter after the third tick; the ad's own dismissal later reports nothing.
      {"enter", "true", "5", {E::Tick, E::Tick, E::Tick, E::Enter, E::Wait}, true},
      // Left alone: the button shows at the third tick, the dismissal ends the splash.
      {"dismissed after the button", "true", "5", {E::Tick, E::Tick, E::Tick, E::Wait}, true},
      // Dismissed before the third tick: the countdown stops with it, no button later.
      {"dismissed early", "true", "1.5", {E::Tick, E::Tick, E::Wait}, false},
      // Failed: the splash ends at once and no button is ever offered.
      {"failed", "false", "5", {E::Tick, E::Tick, E::Tick, E::Wait}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Application::shared().resetForTesting();
    kit::Configuration::shared().set("ad_splash_enabled", c.enabled);
    kit::Configuration::shared().set("splash_duration", c.duration);
    updateUICount = 0;
    launch();
    const bool failed = std::string(c.enabled) == "false";
    auto window = delegate->window();
    EXPECT_EQ(kit::Application::shared().isStatusBarHidden(), !failed);
    if (!failed) {
      EXPECT_EQ(kit::Application::shared().lastStatusBarAnimation(), kit::StatusBarAnimation::Fade);
    }

    bool buttonSeen = false;
    int ticks = 0;
    for (Event e : c.events) {
      if (e == E::Tick) {
        home.advance(1.0);
        ++ticks;
        const auto button = delegate->enterBtn();
        const bool shown = button && button->window() != nullptr;
        buttonSeen = buttonSeen || shown;
        if (!failed && std::string(c.duration) == "5") {
          // On the third tick exactly, and the countdown stops there.
          EXPECT_EQ(shown, ticks >= 3) << "tick " << ticks;
          EXPECT_EQ(delegate->isCountdownRunning(), ticks < 3) << "tick " << ticks;
        }
      } else if (e == E::Enter) {
        const auto button = delegate->enterBtn();
        ASSERT_TRUE(button && button->window());
        kit::testing::TouchDriver(*window).tap(*button);
        EXPECT_EQ(updateUICount, 1);
      } else {
        home.advance(10);
      }
    }

    EXPECT_EQ(updateUICount, 1);
    EXPECT_EQ(buttonSeen, c.buttonEverShown);
    EXPECT_FALSE(delegate->customSplashView());
    EXPECT_FALSE(delegate->enterBtn());
    EXPECT_FALSE(delegate->isCountdownRunning());
    EXPECT_LE(delegate->countdownTicks(), 3);
    EXPECT_FALSE(kit::Application::shared().isStatusBarHidden());
    EXPECT_EQ(kit::Application::shared().lastStatusBarAnimation(), kit::StatusBarAnimation::None);
    // Nothing is left over the root screen.
    EXPECT_EQ(window->subviews(),
              (std::vector<std::shared_ptr<kit::View>>{window->rootViewController()->view()}));
  }
}

}  // namespace
}  // namespace mirthly::testing
