/*
 * Tests the free functions that read or set one coordinate of a kit::View's frame, and a helper
 * that makes a one-colour image. Each setter case starts from a fresh view at (10, 20, 30, 40), so
 * no case sees another's change. A subclass that snaps its frame shows that the setters go through
 * the virtual setFrame. The image is checked as a single pixel and again stretched over a button.
 */
#include "common/ViewSizes.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/ImageCustom.h"
#include "kit/ui/Button.h"
#include "kit/ui/GraphicsContext.h"

namespace mirthly {
namespace {

TEST(ViewSizesTest, SettersChangeOneCoordinateOfTheFrame) {
  struct Case {
    const char* name;
    std::function<void(kit::View&)> set;
    kit::Rect expected;
  };
  // The view starts at (10, 20, 30, 40).
  const Case cases[] = {
      {"left", [](kit::View& v) { setLeft(v, 5); }, {5, 20, 30, 40}},
      {"top", [](kit::View& v) { setTop(v, 7); }, {10, 7, 30, 40}},
      {"right", [](kit::View& v) { setRight(v, 100); }, {70, 20, 30, 40}},
      {"bottom", [](kit::View& v) { setBottom(v, 100); }, {10, 60, 30, 40}},
      {"width", [](kit::View& v) { setWidth(v, 50); }, {10, 20, 50, 40}},
      {"height", [](kit::View& v) { setHeight(v, 5); }, {10, 20, 30, 5}},
      {"origin",
       [](kit::View& v) {
         setOrigin(v, {1, 2});
       },
       {1, 2, 30, 40}},
      {"size",
       [](kit::View& v) {
         setSize(v, {3, 4});
       },
       {10, 20, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For right and bottom, the view moves and keeps its size: setRight to 100 gives x = 100 − 30
    // = 70, and setBottom to 100 gives y = 100 − 40 = 60.
    auto v = kit::View::create({10, 20, 30, 40});
    c.set(*v);
    EXPECT_EQ(v->frame(), c.expected);
  }
  auto v = kit::View::create({10, 20, 30, 40});
  EXPECT_EQ(left(*v), 10);
  EXPECT_EQ(top(*v), 20);
  // The getters derive the far edges from origin plus size: right is 10 + 30 = 40 and bottom is 20
  // + 40 = 60.
  EXPECT_EQ(right(*v), 40);
  EXPECT_EQ(bottom(*v), 60);
  EXPECT_EQ(width(*v), 30);
  EXPECT_EQ(height(*v), 40);
  EXPECT_EQ(origin(*v), (kit::Point{10, 20}));
  EXPECT_EQ(size(*v), (kit::Size{30, 40}));
}

TEST(ViewSizesTest, SettersGoThroughAnOverriddenSetFrame) {
  class Snapping : public kit::View {
   public:
    using View::View;
    // integral() rounds the origin down and the far edge up, so any fractional frame comes out on
    // whole points.
    void setFrame(const kit::Rect& f) override { View::setFrame(f.integral()); }
  };
  auto v = std::make_shared<Snapping>(kit::Rect{0, 0, 10, 10});
  // setLeft keeps the width and gives (2.4, 0, 10, 10). The override then widens it to cover 2.4
  // to 12.4, which is 2 to 13, so the frame is (2, 0, 11, 10).
  setLeft(*v, 2.4);
  EXPECT_EQ(v->frame(), (kit::Rect{2, 0, 11, 10}));
}

TEST(ImageCustomTest, OneColourImageStretchesEvenlyAsAButtonBackground) {
  auto image = imageWithColor(kit::Color::fromRGB(255, 110, 39));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (kit::Size{1, 1}));
  // The pixel packs alpha then red, green and blue: 0xFF, 0xFF = 255, 0x6E = 110, 0x27 = 39.
  EXPECT_EQ(image->pixelAt(0, 0), 0xFFFF6E27u);
  auto button = kit::Button::create(kit::ButtonType::Custom, {0, 0, 40, 20});
  button->setBackgroundImage(image);
  kit::ImageContext ctx({40, 20}, false, 2);
  button->draw(ctx.context(), button->bounds());
  auto drawn = ctx.image();
  // The sampled points reach (79, 39), twice the 40 by 20 size, so the 2x context covers 80 by 40
  // pixels and the corners and middle all show the colour.
  for (auto [x, y] : {std::pair{0, 0}, {79, 39}, {40, 20}, {0, 39}}) {
    EXPECT_EQ(drawn->pixelAt(x, y), 0xFFFF6E27u) << x << "," << y;
  }
}

}  // namespace
}  // namespace mirthly
