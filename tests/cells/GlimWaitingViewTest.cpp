// The photo page's waiting ring as drawn: white from twelve o'clock clockwise over the share of
// the picture that has arrived, nothing beyond it.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "cells/GlimWaitingView.h"
#include "kit/render/Renderer.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

TEST(GlimWaitingViewTest, TheRingGrowsClockwiseFromTwelveWithTheProgress) {
  kit::testing::TestHome home;
  auto window = kit::Window::create({0, 0, 100, 100});
  window->setBackgroundColor(kit::Color::black());
  window->makeKeyAndVisible();
  auto waiting = GlimWaitingView::create();
  window->addSubview(waiting);
  kit::RenderOptions options;
  options.scale = 1;
  options.statusBar = false;

  // The ring's middle line, 40 from the centre, at a clock position (hours after twelve).
  auto whiteAt = [&](double hours) {
    const double angle = hours / 12 * 2 * std::numbers::pi;
    const int x = int(std::lround(50 + 40 * std::sin(angle)));
    const int y = int(std::lround(50 - 40 * std::cos(angle)));
    auto picture = kit::Renderer::render(*window, options);
    return ((picture->pixelAt(x, y) >> 16) & 0xFF) > 200;
  };
  struct Case {
    double progress;
    std::vector<double> white, dark;  // clock positions
  };
  const std::vector<Case> cases = {
      {0, {}, {1.5, 3, 6, 9, 10.5}},  // a dot at twelve only
      {0.3, {1.5, 3}, {6, 9, 10.5}},
      {0.6, {1.5, 3, 6}, {9, 10.5}},
      {0.9, {1.5, 3, 6, 9, 10.5}, {}},
  };
  for (const Case& c : cases) {
    waiting->setProgress(c.progress);
    ASSERT_TRUE(waiting->superview()) << c.progress;
    for (double hours : c.white) EXPECT_TRUE(whiteAt(hours)) << c.progress << " at " << hours;
    for (double hours : c.dark) EXPECT_FALSE(whiteAt(hours)) << c.progress << " at " << hours;
  }
  // The whole picture has come: the view goes.
  waiting->setProgress(1);
  EXPECT_FALSE(waiting->superview());
}

}  // namespace
}  // namespace mirthly
