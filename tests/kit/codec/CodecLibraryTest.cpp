// The codec library on its own: headers read without decoding, pictures drawn on cairo surfaces
// (as the demo server draws them) encoded and read back, and the bound on an animation's frames.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/codec/Gif.h"
#include "kit/codec/ImageFormat.h"
#include "kit/codec/Jpeg.h"
#include "kit/codec/Png.h"
#include "tests/kit/codec/SurfacePixel.h"

namespace kit::codec {
namespace {

using kit::testing::surfacePixel;

// An RGB24 surface of one colour, as the server draws its pictures.
Surface filled(int width, int height, double r, double g, double b) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  cairo_t* cr = cairo_create(surface.get());
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return surface;
}

TEST(CodecLibraryTest, HeadersGiveFormatAndDeclaredSize) {
  const Surface picture = filled(30, 20, 1, 0, 0);
  const auto png = Png::encode(picture.get());
  const auto jpeg = Jpeg::encode(picture.get(), 80);
  const auto gif = Gif::encode({picture.get()}, 10);
  ASSERT_TRUE(png && jpeg && gif);
  struct Case {
    const char* name;
    std::string bytes;
    ImageFormat format;
    long long width;
    long long height;
  };
  const std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xff\xff\0\0\xff\xff", 24);
  const Case cases[] = {
      {"png", *png, ImageFormat::PNG, 30, 20},
      {"jpeg", *jpeg, ImageFormat::JPEG, 30, 20},
      {"gif", *gif, ImageFormat::GIF, 30, 20},
      {"declared 65535 x 65535", huge, ImageFormat::PNG, 65535, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto header = readImageHeader(c.bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, c.format);
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
  }
  EXPECT_FALSE(decodableSize(65535, 65535));
  EXPECT_FALSE(Png::decode(huge));
  for (const std::string& bad :
       {std::string("GIF89a\0\0\0\0", 10), std::string("\x89PNG\r\n\x1a\n"),
        std::string("\xff\xd8\xff\xd9", 4), std::string("text")}) {
    EXPECT_FALSE(readImageHeader(bad)) << ::testing::PrintToString(bad);
  }
}

// A JPEG shown narrower than it is decodes at the smallest eighth of its size that still
// covers the width it is shown at, never whole.
TEST(CodecLibraryTest, AJpegDecodesAtTheSmallestEighthThatCoversTheWidthAsked) {
  const auto jpeg = Jpeg::encode(filled(1600, 800, 0, 1, 0).get(), 80);
  ASSERT_TRUE(jpeg);
  const struct {
    long long fitWidth;
    int width;
  } cases[] = {{0, 1600},  {1600, 1600}, {1500, 1600}, {750, 800},
               {600, 600}, {201, 400},   {200, 200},   {10, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fitWidth);
    const Surface decoded = Jpeg::decode(*jpeg, c.fitWidth);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(cairo_image_surface_get_width(decoded.get()), c.width);
    EXPECT_EQ(cairo_image_surface_get_height(decoded.get()), c.width / 2);
  }
}

// A PNG shown narrower than it is decodes a row at a time into the width asked: each pixel the
// average of the pixels it covers, alpha included, and a cut file is refused as it was.
TEST(CodecLibraryTest, APngDecodesRowByRowIntoTheWidthAsked) {
  // Columns alternately black and white, the right half half-transparent green.
  Surface drawn(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 300));
  cairo_t* cr = cairo_create(drawn.get());
  for (int x = 0; x < 500; ++x) {
    cairo_set_source_rgb(cr, x % 2, x % 2, x % 2);
    cairo_rectangle(cr, x, 0, 1, 300);
    cairo_fill(cr);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 1, 0, 0.5);
  cairo_rectangle(cr, 500, 0, 500, 300);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(drawn.get());
  const auto png = Png::encode(drawn.get());
  ASSERT_TRUE(png);

  const Surface half = Png::decode(*png, 500);
  ASSERT_TRUE(half);
  EXPECT_EQ(cairo_image_surface_get_width(half.get()), 500);
  EXPECT_EQ(cairo_image_surface_get_height(half.get()), 150);
  for (int y : {0, 75, 149}) {
    const std::uint32_t grey = surfacePixel(half.get(), 100, y);
    EXPECT_EQ(grey >> 24, 0xFFu);
    EXPECT_NEAR(double((grey >> 16) & 0xFF), 128, 1) << "one black and one white column";
    const std::uint32_t green = surfacePixel(half.get(), 400, y);
    EXPECT_NEAR(double(green >> 24), 128, 1);
    EXPECT_NEAR(double((green >> 8) & 0xFF), 128, 1) << "premultiplied, as cairo keeps it";
    EXPECT_EQ((green >> 16) & 0xFF, 0u);
  }
  const Surface tiny = Png::decode(*png, 3);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(cairo_image_surface_get_width(tiny.get()), 3);
  EXPECT_EQ(cairo_image_surface_get_height(tiny.get()), 1);
  // As wide as it is or wider: decoded whole.
  const Surface whole = Png::decode(*png, 1000);
  ASSERT_TRUE(whole);
  EXPECT_EQ(cairo_image_surface_get_width(whole.get()), 1000);
  EXPECT_FALSE(Png::decode(png->substr(0, png->size() / 2), 500));
}

TEST(CodecLibraryTest, DrawnSurfacesRoundTrip) {
  const Surface red = filled(16, 8, 1, 0, 0);
  const Surface blue = filled(16, 8, 0, 0, 1);

  const auto png = Png::encode(red.get());
  ASSERT_TRUE(png);
  const Surface fromPng = Png::decode(*png);
  ASSERT_TRUE(fromPng);
  EXPECT_EQ(surfacePixel(fromPng.get(), 3, 3), 0xFFFF0000u);  // opaque: RGB24 has no alpha

  const auto jpeg = Jpeg::encode(red.get(), 95);
  ASSERT_TRUE(jpeg);
  const Surface fromJpeg = Jpeg::decode(*jpeg);
  ASSERT_TRUE(fromJpeg);
  const std::uint32_t p = surfacePixel(fromJpeg.get(), 8, 4);
  EXPECT_GT((p >> 16) & 0xFF, 240u);
  EXPECT_LT(p & 0xFF, 16u);

  const auto gif = Gif::encode({red.get(), blue.get()}, 12);
  ASSERT_TRUE(gif);
  const GifFrames frames = Gif::decode(*gif, 10);
  ASSERT_EQ(frames.frames.size(), 2u);
  EXPECT_EQ(frames.delays, (std::vector<double>{0.12, 0.12}));
  EXPECT_EQ(surfacePixel(frames.frames[0].get(), 1, 1), 0xFFFF0000u);
  EXPECT_EQ(surfacePixel(frames.frames[1].get(), 1, 1), 0xFF0000FFu);
  EXPECT_EQ(Gif::decode(*gif, 1).frames.size(), 1u);

  // Frames of different sizes make no GIF.
  const Surface small = filled(4, 4, 0, 1, 0);
  EXPECT_FALSE(Gif::encode({red.get(), small.get()}, 12));
  EXPECT_FALSE(Gif::encode({}, 12));
}

// Every frame of an animation is composed onto the whole logical screen, so a few bytes of
// one-pixel frames over a large screen would cost a screen's pixels each: the decoded frames stop
// at kMaxAnimationBytes, the first frame always kept.
TEST(CodecLibraryTest, AnAnimationKeepsNoMoreFramesThanItsByteBound) {
  constexpr int kSide = 2048;
  constexpr long long kFrameBytes = 4LL * kSide * kSide;
  constexpr size_t kFitting = static_cast<size_t>(kMaxAnimationBytes / kFrameBytes);
  static_assert(kFitting >= 2 && kFitting < 64);
  std::string gif = "GIF89a";
  gif += std::string("\x00\x08\x00\x08\x80\x00\x00", 7);  // a 2048 x 2048 screen, two colours
  gif += std::string("\0\0\0\xFF\xFF\xFF", 6);
  for (size_t i = 0; i < kFitting + 4; ++i) {
    gif += std::string("\x2C\0\0\0\0\x01\x00\x01\x00\x00", 10);  // one pixel at the corner
    gif += std::string("\x02\x02\x4C\x01\x00", 5);
  }
  gif += ";";
  EXPECT_EQ(Gif::decode(gif, 2).frames.size(), 2u);
  EXPECT_EQ(Gif::decode(gif, 1000).frames.size(), kFitting);
}

}  // namespace
}  // namespace kit::codec
