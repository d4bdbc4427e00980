/*
 * Checks how a button picks its image and title for a combined control state. Also checks where it
 * lays out its image view and title label, both by default and in a subclass that overrides the
 * placement.
 */
#include "kit/ui/Button.h"

#include <gtest/gtest.h>

#include "kit/ui/GraphicsContext.h"

namespace kit {
namespace {

// Builds a 4 x 4 image of one colour and names it, so expectations compare distinct, named images.
ImagePtr solid(Color c, const std::string& name) {
  ImageContext ctx({4, 4});
  ctx.context().setFillColor(c);
  ctx.context().fillRect({0, 0, 4, 4});
  auto image = ctx.image();
  image->setName(name);
  return image;
}

TEST(ButtonTest, StateWithoutItsOwnValueShowsTheNormalOne) {
  auto b = Button::create(ButtonType::Custom, {0, 0, 60, 40});
  auto normal = solid(Color::white(), "praise");
  auto selected = solid(Color::orange(), "praise_selected");
  auto lit = solid(Color::gray(), "praise_highlighted");
  b->setImage(normal);
  b->setImage(selected, ControlStateSelected);
  b->setImage(lit, ControlStateHighlighted);
  b->setTitle("12");
  b->setTitle("13", ControlStateSelected);

  struct Case {
    bool selected, highlighted, enabled;
    ImagePtr image;
    std::string title;
  };
  // A state without its own value falls back to the normal value, not to a partial match. So
  // selected and highlighted together, or disabled, show the normal image and title.
  const Case cases[] = {
      {false, false, true, normal, "12"},
      {true, false, true, selected, "13"},
      {false, true, true, lit, "12"},
      // Selected and touched: no value for that combination, so the normal one shows.
      {true, true, true, normal, "12"},
      {false, false, false, normal, "12"},
  };
  for (const Case& c : cases) {
    b->setSelected(c.selected);
    b->setHighlighted(c.highlighted);
    b->setEnabled(c.enabled);
    SCOPED_TRACE(b->state());
    EXPECT_EQ(b->currentImage(), c.image);
    EXPECT_EQ(b->currentTitle(), c.title);
  }
  b->setEnabled(true);
  b->setHighlighted(false);
  // Once the exact combined state has its own image, that image wins over the fallback.
  b->setImage(lit, ControlStateSelected | ControlStateHighlighted);
  b->setSelected(true);
  b->setHighlighted(true);
  EXPECT_EQ(b->currentImage(), lit);
}

TEST(ButtonTest, LaysOutImageAndTitleCentredWithInsets) {
  ScopedFixedTextMetrics metrics;
  auto b = Button::create(ButtonType::Custom, {0, 0, 100, 40});
  b->titleLabel()->setFont(Font::systemFont(10));
  b->setImage(solid(Color::black(), "icon"));  // 4 x 4 points
  b->setTitle("abcd");                         // 4 narrow characters: 20 x 15
  b->layoutIfNeeded();
  // The image, 4 wide, and the title, 20 wide, are centred together: (100 - 24) / 2 = 38, so the
  // title starts at 42. Each is centred vertically: (40 - 4) / 2 = 18 and (40 - 15) / 2 = 12.5.
  EXPECT_EQ(b->imageView()->frame(), (Rect{38, 18, 4, 4}));
  EXPECT_EQ(b->titleLabel()->frame(), (Rect{42, 12.5, 20, 15}));
  b->setImageEdgeInsets({0, 0, 0, 10});
  b->setTitleEdgeInsets({4, 10, 0, 0});
  b->layoutIfNeeded();
  // Insets shrink each element's rect and the element is recentred. Taking 10 off the image's
  // right moves it 5 left; taking 4 off the title's top and 10 off its left moves it 2 down and 5
  // right.
  EXPECT_EQ(b->imageView()->frame(), (Rect{33, 18, 4, 4}));
  EXPECT_EQ(b->titleLabel()->frame(), (Rect{47, 14.5, 20, 15}));
  EXPECT_EQ(b->titleLabel()->text(), "abcd");
}

// A subclass that places its title under its image, as some tab buttons do.
class StackedButton : public Button {
 public:
  using Button::Button;
  Rect imageRectForContentRect(const Rect& r) const override { return {r.midX() - 2, 0, 4, 4}; }
  Rect titleRectForContentRect(const Rect& r) const override { return {0, 20, r.width(), 20}; }
};

TEST(ButtonTest, SubclassesPlaceTitleAndImageThemselves) {
  auto b = std::make_shared<StackedButton>(Rect{0, 0, 60, 40});
  b->setImage(solid(Color::black(), "icon"));
  b->setTitle("x");
  b->layoutIfNeeded();
  // The subclass rects are used as given: a content width of 60 gives midX 30, so the image sits
  // at 28.
  EXPECT_EQ(b->imageView()->frame(), (Rect{28, 0, 4, 4}));
  EXPECT_EQ(b->titleLabel()->frame(), (Rect{0, 20, 60, 20}));
}

}  // namespace
}  // namespace kit
