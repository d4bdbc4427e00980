/*
 * Checks images drawn through ImageContext: their size, scale, pixel values, and that each is a
 * snapshot unaffected by later drawing. It also checks animated images built from frames and
 * delays, an ImageView that plays one as TestHome's clock advances, the rect each content mode
 * gives, and the named-image provider hook. solid draws a single-colour image, 2 × 2 unless told
 * otherwise.
 */
#include "kit/ui/ImageView.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/NamedImage.h"

namespace kit {
namespace {

ImagePtr solid(Color c, Size size = {2, 2}) {
  ImageContext ctx(size);
  ctx.context().setFillColor(c);
  ctx.context().fillRect({0, 0, size.width, size.height});
  return ctx.image();
}

TEST(ImageTest, MadeImagesKnowTheirSizeScaleAndFrames) {
  // The third argument doubles the pixel count, so the 3 × 2 image is 6 × 4 pixels and (5, 3) is
  // its last pixel.
  ImageContext ctx({3, 2}, false, 2);
  ctx.context().setFillColor(Color::fromRGB(255, 110, 39));
  ctx.context().fillRect({0, 0, 3, 2});
  auto image = ctx.image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{3, 2}));
  EXPECT_EQ(image->pixelWidth(), 6);
  // The packed value is alpha FF followed by 255, 110 and 39 as hex FF, 6E, 27.
  EXPECT_EQ(image->pixelAt(5, 3), 0xFFFF6E27u);
  EXPECT_TRUE(image->images().empty());
  // Drawing on after taking the image leaves the image as it was.
  ctx.context().setFillColor(Color::black());
  ctx.context().fillRect({0, 0, 3, 2});
  EXPECT_EQ(image->pixelAt(0, 0), 0xFFFF6E27u);

  auto gif =
      Image::animated({solid(Color::black()), solid(Color::white()), nullptr}, {0.1, 0, 0.2});
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->images().size(), 2u);     // the missing frame is dropped
  EXPECT_DOUBLE_EQ(gif->duration(), 0.2);  // a zero delay counts as 0.1
  EXPECT_EQ(gif->frameIndexAt(0.15), 1u);
  EXPECT_EQ(gif->frameIndexAt(0.25), 0u);  // loops
  EXPECT_EQ(Image::animated({}, {}), nullptr);
  EXPECT_EQ(Image::fromSurface(nullptr), nullptr);
  // A zero-width context yields no image, just as an empty frame list or a null surface does.
  EXPECT_EQ(ImageContext({0, 5}).image(), nullptr);
}

TEST(ImageViewTest, PlaysAnAnimatedImageOnTheRunLoopUntilTheImageChanges) {
  testing::TestHome home;
  // The delays total 1.0. Sampling at 0, 0.25, 0.5, 0.75 and 1.0 gives frames 0, 1, 1, 2 and then
  // 0 again after the wrap.
  auto gif = Image::animated({solid(Color::black()), solid(Color::white()), solid(Color::gray())},
                             {0.25, 0.5, 0.25});
  auto view = ImageView::create({0, 0, 20, 20});
  view->setImage(gif);
  EXPECT_TRUE(view->isAnimating());
  std::vector<size_t> frames;
  for (int i = 0; i < 5; ++i) {
    frames.push_back(view->currentFrameIndex());
    home.advance(0.25);
  }
  EXPECT_EQ(frames, (std::vector<size_t>{0, 1, 1, 2, 0}));
  // A still image stops the animation, and the frame index stays 0 even as time advances.
  view->setImage(solid(Color::white()));
  EXPECT_FALSE(view->isAnimating());
  home.advance(1);
  EXPECT_EQ(view->currentFrameIndex(), 0u);
}

TEST(ImageViewTest, ContentModesPlaceTheImage) {
  Rect box{0, 0, 100, 50};
  Size image{20, 20};
  EXPECT_EQ(rectForContentMode(ContentMode::ScaleToFill, image, box), box);
  // Aspect fit scales by min(5, 2.5) = 2.5 to 50 × 50, centred at x 25. Aspect fill scales by 5 to
  // 100 × 100, centred at y −25. Center puts the image at ((100 − 20) / 2, (50 − 20) / 2).
  EXPECT_EQ(rectForContentMode(ContentMode::ScaleAspectFit, image, box), (Rect{25, 0, 50, 50}));
  EXPECT_EQ(rectForContentMode(ContentMode::ScaleAspectFill, image, box), (Rect{0, -25, 100, 100}));
  EXPECT_EQ(rectForContentMode(ContentMode::Center, image, box), (Rect{40, 15, 20, 20}));
}

TEST(NamedImageTest, WithoutAProviderNamesGiveNothing) {
  // The provider is process-wide, so the test clears it at both ends to leave nothing behind for
  // other tests.
  setNamedImageProvider(nullptr);
  EXPECT_EQ(namedImage("my2"), nullptr);
  auto pic = solid(Color::black());
  setNamedImageProvider([pic](const std::string& name) { return name == "my2" ? pic : nullptr; });
  EXPECT_EQ(namedImage("my2"), pic);
  EXPECT_EQ(namedImage("nope"), nullptr);
  setNamedImageProvider(nullptr);
}

}  // namespace
}  // namespace kit
