/*
 * Renders windows with Renderer and checks chosen pixels: a PNG round trip of Chinese text and an
 * image, clipping, alpha, borders, hiding, transforms and a partly stroked arc, button image
 * states, animations at a given render time, the status bar and keyboard drawn over the app, and
 * the JSON view-tree dump. SetUp gives each test a fresh white 375 × 667 window, and the
 * Application is reset before and after every test. The pixel helpers read images as drawn at
 * scale 2, which is the scale of the renders probed here.
 */
#include "kit/render/Renderer.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "kit/render/ViewTreeDump.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ShapeLayer.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Opaque colours packed as ARGB, as pixelAt returns them.
constexpr unsigned kWhite = 0xFFFFFFFF;
constexpr unsigned kRed = 0xFFFF0000;
constexpr unsigned kBlue = 0xFF0000FF;

// Named so that the view-tree dump can report the image by that name.
ImagePtr solid(Color c, Size size, const std::string& name) {
  ImageContext ctx(size, false, 2);
  ctx.context().setFillColor(c);
  ctx.context().fillRect({0, 0, size.width, size.height});
  auto image = ctx.image();
  image->setName(name);
  return image;
}

// The colour at a point (in points) of an image drawn at scale 2.
unsigned at(const Image& image, double x, double y) {
  // Truncation picks the pixel whose square holds the point, e.g. point 21 is pixel 42.
  return image.pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
}

// A shift of 16 gives red, 8 green and 0 blue.
int channel(unsigned argb, int shift) { return (argb >> shift) & 0xFF; }

// Pixels in `r` (points) noticeably darker than white.
int darkPixels(const Image& image, const Rect& r) {
  // A pixel counts as dark when red, green and blue are all below 128; the rectangle's edges are
  // truncated to whole pixels.
  int count = 0;
  for (int y = int(r.minY() * 2); y < int(r.maxY() * 2); ++y) {
    for (int x = int(r.minX() * 2); x < int(r.maxX() * 2); ++x) {
      unsigned p = image.pixelAt(x, y);
      if (channel(p, 16) < 128 && channel(p, 8) < 128 && channel(p, 0) < 128) ++count;
    }
  }
  return count;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::shared().resetForTesting();
    window = Window::create({0, 0, 375, 667});
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
  }
  void TearDown() override { Application::shared().resetForTesting(); }
  testing::TestHome home;
  std::shared_ptr<Window> window;
};

TEST_F(RendererTest, ChineseLabelAndImageReachThePng) {
  auto label = Label::create({20, 100, 335, 40});
  label->setFont(Font::systemFont(24));
  label->setText("你好，世界");
  auto image = ImageView::create({20, 200, 40, 40});
  image->setImage(solid(Color{1, 0, 0, 1}, {40, 40}, "red"));
  window->addSubview(label);
  window->addSubview(image);

  auto path = home.path() / "chinese_label_and_image.png";
  // The old file goes first, so the checks below see only what writePng wrote.
  std::filesystem::remove(path);
  ASSERT_TRUE(Renderer::writePng(*window, path));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // Read back at scale 2 so that at() and darkPixels work in points.
  auto shot = Image::fromSurface(png, 2);
  cairo_surface_destroy(png);
  ASSERT_TRUE(shot);
  // 375 × 667 points at scale 2.
  EXPECT_EQ(shot->pixelWidth(), 750);
  EXPECT_EQ(shot->pixelHeight(), 1334);

  // Five 24-point ideographs start at the label's left edge: ink inside the first 120 points,
  // blank paper after them and around the label.
  EXPECT_GT(darkPixels(*shot, {20, 100, 60, 40}), 300);
  EXPECT_GT(darkPixels(*shot, {80, 100, 60, 40}), 300);
  // Past the fifth ideograph nothing is drawn.
  EXPECT_EQ(darkPixels(*shot, {150, 100, 200, 40}), 0);
  EXPECT_EQ(darkPixels(*shot, {20, 145, 335, 50}), 0);
  // The image fills its view and nothing else.
  EXPECT_EQ(at(*shot, 21, 201), kRed);
  EXPECT_EQ(at(*shot, 59, 239), kRed);
  // One point right of the image's edge at 60, then one below its bottom at 240.
  EXPECT_EQ(at(*shot, 61, 220), kWhite);
  EXPECT_EQ(at(*shot, 40, 241), kWhite);
}

TEST_F(RendererTest, LayersClipBlendAndTransformAsOnScreen) {
  auto card = View::create({100, 100, 100, 100});
  card->setBackgroundColor(Color{0, 0, 1, 1});
  card->layer()->setCornerRadius(20);
  card->setClipsToBounds(true);
  // It spans 150 to 250 in the window, past the card's right and bottom edges at 200.
  auto overflow = View::create({50, 50, 100, 100});  // clipped to the card's rounded box
  overflow->setBackgroundColor(Color{1, 0, 0, 1});
  card->addSubview(overflow);

  auto faded = View::create({0, 300, 50, 50});
  faded->setBackgroundColor(Color::black());
  faded->setAlpha(0.5);
  auto framed = View::create({100, 300, 50, 50});
  framed->layer()->setBorderWidth(4);
  framed->layer()->setBorderColor(Color{1, 0, 0, 1});
  auto hidden = View::create({200, 300, 50, 50});
  hidden->setBackgroundColor(Color::black());
  hidden->setHidden(true);
  auto scaled = View::create({300, 300, 20, 20});
  scaled->setBackgroundColor(Color{0, 0, 1, 1});
  scaled->setTransform(AffineTransform::makeScale(2, 2));  // covers 300..320 -> 290..330

  auto ring = View::create({0, 400, 100, 100});
  auto arc = ShapeLayer::create();
  arc->setFrame({0, 0, 100, 100});
  // Starts at -π/2, the top since y grows downward; with the given direction the quarter-length
  // stroke runs from twelve to three.
  arc->setPath(Path::arc({50, 50}, 40, -M_PI / 2, 3 * M_PI / 2, true));
  arc->setFillColor(Color::clear());
  arc->setStrokeColor(Color{1, 0, 0, 1});
  arc->setLineWidth(6);
  arc->setStrokeEnd(0.25);  // twelve to three o'clock
  ring->layer()->addSublayer(arc);

  for (auto& v : {card, faded, framed, hidden, scaled, ring}) window->addSubview(v);
  auto shot = Renderer::render(*window);

  EXPECT_EQ(at(*shot, 150, 110), kBlue);
  EXPECT_EQ(at(*shot, 101, 101), kWhite);  // the rounded corner
  EXPECT_EQ(at(*shot, 190, 190), kRed);    // the subview inside the card
  EXPECT_EQ(at(*shot, 199, 150) == kRed || at(*shot, 199, 150) == kBlue, true);
  EXPECT_EQ(at(*shot, 210, 190), kWhite);  // and not beyond it
  // Half-opaque black over white gives about 128 in the red channel.
  unsigned grey = at(*shot, 25, 325);
  EXPECT_NEAR(channel(grey, 16), 128, 2);
  EXPECT_EQ(at(*shot, 101, 325), kRed);    // border
  EXPECT_EQ(at(*shot, 125, 325), kWhite);  // inside the border
  EXPECT_EQ(at(*shot, 225, 325), kWhite);  // hidden
  EXPECT_EQ(at(*shot, 292, 292), kBlue);   // scaled beyond its frame
  // The ring's centre is (50, 450) in the window with radius 40: twelve is at (50, 410), three at
  // (90, 450) and nine at (10, 450), and the six-point stroke covers 7 to 13 there.
  EXPECT_EQ(at(*shot, 53, 410), kRed);     // arc just after twelve o'clock
  EXPECT_EQ(at(*shot, 47, 410), kWhite);   // and not just before
  EXPECT_EQ(at(*shot, 90, 446), kRed);     // and just before three
  EXPECT_EQ(at(*shot, 90, 454), kWhite);   // but not after it
  EXPECT_EQ(at(*shot, 12, 450), kWhite);   // not at nine
}

TEST_F(RendererTest, ImageButtonsDimWhileDisabledAndDarkenWhilePressed) {
  const ImagePtr red = solid(Color{1, 0, 0, 1}, {40, 40}, "red");
  const ImagePtr blue = solid(Color{0, 0, 1, 1}, {40, 40}, "blue");
  struct Case {
    const char* name;
    std::function<void(Button&)> setUp;
    unsigned image;       // the image's centre, over the white window
    unsigned background;  // the background image, beside where an image would be
  };
  // Disabled colours are about half strength over white (0x80 in the other channels); pressed ones
  // are darkened to about two thirds (0xAA).
  constexpr unsigned kHalfRed = 0xFFFF8080;
  constexpr unsigned kDarkRed = 0xFFAA0000;
  constexpr unsigned kHalfBlue = 0xFF8080FF;
  constexpr unsigned kDarkBlue = 0xFF0000AA;
  const Case cases[] = {
      {"live", [](Button&) {}, kRed, kBlue},
      {"disabled", [](Button& b) { b.setEnabled(false); }, kHalfRed, kHalfBlue},
      {"disabled, not adjusting",
       [](Button& b) {
         b.setAdjustsImageWhenDisabled(false);
         b.setEnabled(false);
       },
       kRed, kBlue},
      {"pressed", [](Button& b) { b.setHighlighted(true); }, kDarkRed, kDarkBlue},
      {"pressed, not adjusting",
       [](Button& b) {
         b.setAdjustsImageWhenHighlighted(false);
         b.setHighlighted(true);
       },
       kRed, kBlue},
      {"pressed with its own images",
       [&](Button& b) {
         b.setImage(blue, ControlStateHighlighted);
         b.setBackgroundImage(red, ControlStateHighlighted);
         b.setHighlighted(true);
       },
       kBlue, kRed},
      {"disabled with its own image",
       [&](Button& b) {
         // Only the image state is set, so the background image is still dimmed.
         b.setImage(blue, ControlStateDisabled);
         b.setEnabled(false);
       },
       kBlue, kHalfBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One button shows an image, the other a background image, so neither covers the other.
    auto withImage = Button::create(ButtonType::Custom, {100, 100, 100, 60});
    withImage->setImage(red);
    auto withBackground = Button::create(ButtonType::Custom, {100, 200, 100, 60});
    withBackground->setBackgroundImage(blue);
    for (const auto& button : {withImage, withBackground}) {
      window->addSubview(button);
      c.setUp(*button);
    }
    auto shot = Renderer::render(*window);
    // Two levels per channel allow for rounding in blending.
    const auto near = [](unsigned actual, unsigned expected) {
      for (int shift : {16, 8, 0}) {
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > 2) return false;
      }
      return true;
    };
    // The first probe is the image button's centre; the second lies near the left edge of the
    // background button, where no image is drawn.
    EXPECT_PRED2(near, at(*shot, 150, 130), c.image);
    EXPECT_PRED2(near, at(*shot, 110, 230), c.background);
    // Removed so the next case starts with fresh buttons and nothing drawn over them.
    withImage->removeFromSuperview();
    withBackground->removeFromSuperview();
  }
}

TEST_F(RendererTest, AnimationsAreDrawnAtTheirPresentationValue) {
  auto box = View::create({0, 100, 50, 50});
  box->setBackgroundColor(Color{1, 0, 0, 1});
  window->addSubview(box);
  // The start is read before the animation begins, and options.time chooses the moment that is
  // drawn.
  double start = currentMediaTime();
  View::animate(
      1,
      [&] {
        box->setFrame({200, 100, 50, 50});
      },
      nullptr, 0, AnimationOptionCurveLinear);
  RenderOptions options;
  // Halfway along a linear curve the box's x is 100, so it covers 100 to 150: 125 is red, 25 and
  // 225 are white.
  options.time = start + 0.5;
  auto middle = Renderer::render(*window, options);
  EXPECT_EQ(at(*middle, 125, 125), kRed);
  EXPECT_EQ(at(*middle, 25, 125), kWhite);
  EXPECT_EQ(at(*middle, 225, 125), kWhite);
  // Past the one-second end, the box is at its final frame, 200 to 250.
  options.time = start + 2;
  auto end = Renderer::render(*window, options);
  EXPECT_EQ(at(*end, 225, 125), kRed);
}

TEST_F(RendererTest, StatusBarAndKeyboardAreDrawnOverTheApp) {
  auto field = TextField::create({10, 100, 200, 30});
  window->addSubview(field);
  auto plain = Renderer::render(*window);
  // Ink in the status bar's middle, where the time is drawn.
  EXPECT_GT(darkPixels(*plain, {150, 0, 75, 20}), 10);  // the time
  EXPECT_EQ(at(*plain, 187, 600), kWhite);
  ASSERT_TRUE(field->becomeFirstResponder());
  auto typing = Renderer::render(*window);
  // With the field as first responder, the keyboard panel covers y 500, which was white before.
  EXPECT_NE(at(*typing, 187, 500), kWhite);  // the keyboard panel
  // This app-wide setting is reset in TearDown.
  Application::shared().setStatusBarHidden(true);
  EXPECT_EQ(darkPixels(*Renderer::render(*window), {150, 0, 75, 20}), 0);
}

TEST_F(RendererTest, ViewTreeDumpNamesClassesFramesTextAndImages) {
  auto panel = View::create({10, 20, 200, 200});
  panel->setTag(7);
  auto label = Label::create({5, 5, 100, 20});
  label->setText("刚刚");
  auto image = ImageView::create({0, 50, 10, 10});
  image->setImage(solid(Color::black(), {10, 10}, "praise"));
  image->setHidden(true);
  panel->addSubview(label);
  panel->addSubview(image);
  window->addSubview(panel);
  Json dump = dumpViewTree(*window);
  EXPECT_EQ(dump["class"], "Window");
  const Json& p = dump["subviews"][0];
  EXPECT_EQ(p["tag"], 7);
  // The panel's frame is listed as [x, y, width, height].
  EXPECT_EQ(p["frame"], Json::parse("[10, 20, 200, 200]"));
  EXPECT_EQ(p["subviews"][0]["class"], "Label");
  EXPECT_EQ(p["subviews"][0]["text"], "刚刚");
  // Frames are dumped in window coordinates: the panel's origin (10, 20) plus the label's (5, 5).
  EXPECT_EQ(p["subviews"][0]["frame"], Json::parse("[15, 25, 100, 20]"));
  EXPECT_EQ(p["subviews"][1]["image"], "praise");
  // Hidden views are still dumped, with the flag.
  EXPECT_EQ(p["subviews"][1]["hidden"], true);
}

}  // namespace
}  // namespace kit
