#include "common/ShareThumbnail.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "kit/codec/ImageFormat.h"
#include "kit/media/ImageData.h"
#include "kit/ui/GraphicsContext.h"

namespace mirthly {
namespace {

// A picture of random 2-pixel squares: it compresses badly, so its PNG is large.
std::string noisyPNG(int width, int height, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> channel(0, 1);
  kit::ImageContext context({static_cast<double>(width), static_cast<double>(height)}, true, 1);
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) {
      context.context().setFillColor({channel(random), channel(random), channel(random), 1});
      context.context().fillRect({static_cast<double>(x), static_cast<double>(y), 2, 2});
    }
  }
  return kit::PNGRepresentation(context.image()).value();
}

TEST(ShareThumbnailTest, LargePictureShrinksByTenthsUntilItFitsAsJpeg) {
  std::string data = noisyPNG(400, 300);
  ASSERT_GT(data.size(), ShareThumbnail::kMaxBytes);
  ShareThumbnail::shrink(data);
  EXPECT_LE(data.size(), ShareThumbnail::kMaxBytes);
  EXPECT_EQ(kit::sniffImageFormat(data), kit::ImageFormat::JPEG);
  const kit::ImagePtr result = kit::imageWithData(data);
  ASSERT_TRUE(result);
  // Some number of 0.9 passes, each rounding up to whole pixels, keeps the aspect.
  double w = 400;
  double h = 300;
  bool matched = false;
  for (int pass = 1; pass < 40 && !matched; ++pass) {
    w = std::ceil(w * 0.9);
    h = std::ceil(h * 0.9);
    matched = result->pixelWidth() == w && result->pixelHeight() == h;
  }
  EXPECT_TRUE(matched) << result->pixelWidth() << "x" << result->pixelHeight();
}

TEST(ShareThumbnailTest, DataThatFitsOrIsNoPictureIsLeftAlone) {
  struct Case {
    const char* name;
    std::string data;
  };
  const Case cases[] = {
      {"small picture", noisyPNG(40, 40)},
      {"exactly the limit, not a picture", std::string(ShareThumbnail::kMaxBytes, 'a')},
      // Over the limit but not a picture: the loop must end instead of spinning.
      {"40 KB of text", std::string(size_t{40} * 1024, 'x')},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    std::string data = c.data;
    ShareThumbnail::shrink(data);
    EXPECT_EQ(data, c.data) << c.name;
  }
}

TEST(ShareThumbnailTest, ATinyPictureWithLargeTrailingBytesStillEnds) {
  // A 6 x 6 picture followed by 40 KB of junk: 0.9 of 6 pixels rounds back to 6, so progress can
  // only come from bytes. One pass re-encodes it small; the loop must not spin on the size.
  std::string data = noisyPNG(6, 6) + std::string(size_t{40} * 1024, '\0');
  ShareThumbnail::shrink(data);
  EXPECT_LE(data.size(), ShareThumbnail::kMaxBytes);
  const kit::ImagePtr result = kit::imageWithData(data);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->pixelWidth(), 6);
}

TEST(ShareThumbnailTest, AttachmentIsThePictureAsPngOrNothing) {
  const std::string jpeg =
      ShareThumbnail::imageWithImage(kit::imageWithData(noisyPNG(20, 10)), {18, 9}).value();
  EXPECT_EQ(kit::sniffImageFormat(jpeg), kit::ImageFormat::JPEG);
  const auto attachment = ShareThumbnail::attachment(jpeg);
  ASSERT_TRUE(attachment);
  EXPECT_EQ(kit::sniffImageFormat(attachment->png), kit::ImageFormat::PNG);
  const kit::ImagePtr decoded = kit::imageWithData(attachment->png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 18);
  EXPECT_EQ(decoded->pixelHeight(), 9);

  EXPECT_FALSE(ShareThumbnail::attachment(std::nullopt));
  EXPECT_FALSE(ShareThumbnail::attachment(std::string("not a picture")));
  EXPECT_FALSE(ShareThumbnail::imageWithImage(nullptr, {10, 10}));
}

}  // namespace
}  // namespace mirthly
