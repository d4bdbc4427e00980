// The ring's layers as made, as the picture rows restyle them, and as the value moves.

#include <gtest/gtest.h>

#include "cells/GifPlayback.h"
#include "cells/WrenCircleProgressView.h"
#include "kit/render/Renderer.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

TEST(WrenCircleProgressViewTest, MakesAWholeBackCircleAndAForeArcAtFourFifthsCentredOnTheView) {
  auto ring = WrenCircleProgressView::viewWithFrame({0, 0, 30, 30}, {5, 2, 20, 20});
  EXPECT_EQ(ring->backgroundColor(), kit::Color::black().withAlpha(0.8));
  ASSERT_EQ(ring->layer()->sublayers().size(), 2u);
  // The back circle first, the fore arc above it.
  EXPECT_EQ(ring->layer()->sublayers()[0], ring->backCircle());
  EXPECT_EQ(ring->layer()->sublayers()[1], ring->foreCircle());
  const auto& back = *ring->backCircle();
  const auto& fore = *ring->foreCircle();
  EXPECT_EQ(back.frame(), (kit::Rect{10, 10, 10, 10}));
  EXPECT_EQ(fore.frame(), (kit::Rect{-5, -5, 40, 40}));  // reaches 5 beyond the view all round
  // Stroked along radius s − l/2: the outer edge of the line lies s from the centre.
  EXPECT_EQ(back.path().bounds(), (kit::Rect{1, 1, 8, 8}));
  EXPECT_EQ(fore.path().bounds(), (kit::Rect{10, 10, 20, 20}));
  EXPECT_EQ(back.lineWidth(), 2);
  EXPECT_EQ(fore.lineWidth(), 20);
  EXPECT_EQ(back.strokeColor(), kit::Color::fromRGB(80, 80, 80, 0.3));
  EXPECT_EQ(fore.strokeColor(), kit::Color::white());
  EXPECT_TRUE(back.fillColor().isClear());
  EXPECT_EQ(back.lineCap(), kit::LineCap::Round);
  EXPECT_EQ(back.strokeEnd(), 1);
  EXPECT_EQ(fore.strokeEnd(), 0.8);

  for (double value : {0.0, 0.35, 1.0, 1.7, -0.2}) {
    ring->setProgressValue(value);
    EXPECT_EQ(ring->foreCircle()->strokeEnd(), value);  // passed on unchanged
    EXPECT_EQ(ring->progressValue(), value);
  }
  // Without a fore arc the value goes nowhere.
  ring->setForeCircle(nullptr);
  ring->setProgressValue(0.5);
  EXPECT_EQ(ring->progressValue(), 0.5);
}

TEST(WrenCircleProgressViewTest, APieRingGrowsClockwiseFromTwelveOClockWhenDrawn) {
  kit::testing::TestHome home;
  auto window = kit::Window::create({0, 0, 100, 100});
  window->setBackgroundColor(kit::Color::white());
  window->makeKeyAndVisible();
  auto ring = WrenCircleProgressView::viewWithFrame({35, 35, 30, 30}, {0, 0, 20, 20});
  ring->setBackgroundColor(kit::Color::clear());
  ring->foreCircle()->setLineCap(kit::LineCap::Butt);
  ring->foreCircle()->setStrokeColor(kit::Color::black());
  window->addSubview(ring);
  kit::RenderOptions options;
  options.scale = 1;
  options.statusBar = false;
  auto dark = [&](int x, int y) {
    auto image = kit::Renderer::render(*window, options);
    return (image->pixelAt(x, y) & 0xFF) < 100;
  };
  // A quarter: the pie covers three o'clock's side of twelve, not nine's.
  ring->setProgressValue(0.25);
  EXPECT_TRUE(dark(58, 42));
  EXPECT_FALSE(dark(42, 42));
  EXPECT_FALSE(dark(42, 58));
  // Full: the whole disc, 40 across.
  ring->setProgressValue(1);
  EXPECT_TRUE(dark(42, 42));
  EXPECT_TRUE(dark(32, 50));
  EXPECT_FALSE(dark(28, 50));
}

TEST(WrenCircleProgressViewTest, ADownloadMovesTheRingWithinFullAndNotWhileItsSizeIsUnknown) {
  struct Case {
    std::int64_t received, expected;
    std::optional<double> value;
  };
  for (const Case c :
       {Case{0, 100, 0.0}, Case{50, 100, 0.5}, Case{100, 100, 1.0}, Case{180, 100, 1.0},
        Case{-5, 100, 0.0}, Case{50, 0, std::nullopt}, Case{50, -1, std::nullopt}}) {
    SCOPED_TRACE(std::to_string(c.received) + "/" + std::to_string(c.expected));
    EXPECT_EQ(GifPlayback::ringValue(c.received, c.expected), c.value);
  }
}

}  // namespace
}  // namespace mirthly
