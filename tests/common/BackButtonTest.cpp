/*
 * Checks BackButton::install against a real navigation stack: a 375 by 667 window whose root is a
 * navigation controller over one plain view controller, so the installed items land in an actual
 * navigation bar where they can be laid out and tapped. The fixture builds a fresh window for each
 * test. Each test installs the button, runs a layout pass, and only then reads frames or taps,
 * because frames come from that pass.
 */
#include "common/BackButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

class BackButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = kit::Window::create({0, 0, 375, 667});
    screen = std::make_shared<kit::ViewController>();
    navigation = kit::NavigationController::create(screen);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
  }
  // Returns the button only when the left items are exactly two, the fixed space and then the
  // button. The button is that second item's custom view. Any other count gives nullptr, which
  // fails the callers' ASSERT_TRUE.
  std::shared_ptr<kit::Button> button() const {
    const auto& items = screen->navigationItem()->leftBarButtonItems();
    return items.size() == 2 ? std::dynamic_pointer_cast<kit::Button>(items[1]->customView())
                             : nullptr;
  }

  kit::testing::TestHome home;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::ViewController> screen;
  std::shared_ptr<kit::NavigationController> navigation;
};

TEST_F(BackButtonTest, TheButtonFollowsItsFixedSpaceInTheScreensFont) {
  const kit::Font plainFont = kit::Button::create()->titleLabel()->font();
  struct Case {
    double edgeSpace;
    std::optional<kit::Font> font;
  };
  // Holds the frame x from the first -8 pass. The -12 case compares against it, so a -8 case must
  // come before any -12 case in the list.
  std::optional<double> leftAtMinus8;
  for (const Case& c :
       {Case{-8, std::nullopt}, Case{-12, std::nullopt}, Case{-8, kit::Font::systemFont(18)}}) {
    SCOPED_TRACE(c.edgeSpace);
    // Each pass installs on the same navigation item again. The exact count of two items checked
    // below shows that a reinstall replaces the left items rather than adding to them.
    BackButton::install(
        *screen->navigationItem(), c.edgeSpace, [] {}, c.font);
    window->layoutPass();

    const auto& items = screen->navigationItem()->leftBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0]->isFixedSpace());
    EXPECT_EQ(items[0]->width(), c.edgeSpace);
    auto back = button();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->superview(), navigation->navigationBar());
    EXPECT_EQ(back->frame().size, (kit::Size{60, 44}));
    EXPECT_EQ(back->titleForState(kit::ControlStateNormal), "返回");
    EXPECT_EQ(back->imageForState(kit::ControlStateNormal)->name(), "return");
    EXPECT_EQ(back->titleColorForState(kit::ControlStateHighlighted), kit::Color::gray());
    EXPECT_EQ(back->imageEdgeInsets(), (kit::EdgeInsets{0, -5, 0, 0}));
    EXPECT_EQ(back->titleLabel()->font(), c.font.value_or(plainFont));
    // The fixed space moves the button along the bar: four points less space, four points left.
    if (c.edgeSpace == -8 && !leftAtMinus8) leftAtMinus8 = back->frame().x();
    // For example, if the -8 pass put the button at x = 8, the -12 pass must put it at x = 4.
    if (c.edgeSpace == -12) {
      EXPECT_EQ(back->frame().x(), *leftAtMinus8 - 4);
    }
  }
}

TEST_F(BackButtonTest, ATapOnTheButtonCallsBackOnce) {
  int taps = 0;
  BackButton::install(*screen->navigationItem(), -8, [&taps] { ++taps; });
  window->layoutPass();
  ASSERT_TRUE(button());
  // The tap goes through the window, so hit-testing and the button's own action dispatch both run.
  // A count of exactly one shows the callback fires once per tap.
  kit::testing::TouchDriver(*window).tap(*button());
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace mirthly
