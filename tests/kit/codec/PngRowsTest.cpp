// PNGs decoded a row at a time into a smaller width: each output row averages exactly its own
// input rows, interlaced PNGs come out as plain ones do, and a decode ends when its thread is
// told to stop.

#include <gtest/gtest.h>

#include <png.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kit/codec/DecodeStop.h"
#include "kit/codec/PngRows.h"
#include "tests/kit/codec/SurfacePixel.h"

namespace kit::codec {
namespace {

using kit::testing::surfacePixel;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}
void flushNothing(png_structp) {}
[[noreturn]] void abortOnError(png_structp, png_const_charp message) {
  ADD_FAILURE() << "libpng: " << message;
  std::abort();
}

// An opaque 8-bit RGBA PNG whose pixel (x, y) is `colour(x, y)` (0xRRGGBB), plain or interlaced.
std::string writePng(int width, int height, bool interlaced,
                     const std::function<std::uint32_t(int, int)>& colour) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, abortOnError, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) {
    auto& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y);
      row.insert(row.end(), {png_byte(c >> 16), png_byte(c >> 8), png_byte(c), 0xFF});
    }
    pointers.push_back(row.data());
  }
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Noise, so that a pixel put in the wrong place or averaged with the wrong ones shows.
std::uint32_t noise(int x, int y) {
  std::uint32_t seed =
      static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

TEST(PngRowsTest, AnInterlacedPngComesOutAsThePlainOneOfTheSamePixels) {
  constexpr int kWidth = 301, kHeight = 203;
  const std::string plain = writePng(kWidth, kHeight, false, noise);
  const std::string interlaced = writePng(kWidth, kHeight, true, noise);
  for (int width : {140, 57, 8, 1}) {
    SCOPED_TRACE(width);
    const Surface fromPlain = decodePngRowsToWidth(plain, width);
    const Surface fromInterlaced = decodePngRowsToWidth(interlaced, width);
    ASSERT_TRUE(fromPlain);
    ASSERT_TRUE(fromInterlaced);
    const int height = cairo_image_surface_get_height(fromPlain.get());
    ASSERT_EQ(cairo_image_surface_get_width(fromInterlaced.get()), width);
    ASSERT_EQ(cairo_image_surface_get_height(fromInterlaced.get()), height);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        differing +=
            surfacePixel(fromPlain.get(), x, y) != surfacePixel(fromInterlaced.get(), x, y);
      }
    }
    EXPECT_EQ(differing, 0);
  }
  // Shown more than half as wide, its sums would cost more than its whole picture: the caller
  // decodes it whole.
  EXPECT_FALSE(decodePngRowsToWidth(interlaced, 200));
  EXPECT_TRUE(decodePngRowsToWidth(plain, 200));
  EXPECT_FALSE(decodePngRowsToWidth(interlaced.substr(0, interlaced.size() / 2), 57))
      << "a cut file is refused";
}

// Bands of `factor` rows, white and black in turn, made `factor` times smaller: every output row
// is one band, all white or all black; one input row too many in a row would mix them.
TEST(PngRowsTest, EachOutputRowAveragesExactlyTheRowsItCovers) {
  for (bool interlaced : {false, true}) {
    for (int factor : {3, 4, 7}) {
      SCOPED_TRACE(::testing::Message()
                   << (interlaced ? "interlaced" : "plain") << ", 1/" << factor);
      const int side = 60 * factor;
      const std::string png = writePng(side, side, interlaced, [factor](int, int y) {
        return (y / factor) % 2 == 0 ? 0xFFFFFFu : 0x000000u;
      });
      const Surface small = decodePngRowsToWidth(png, 60);
      ASSERT_TRUE(small);
      ASSERT_EQ(cairo_image_surface_get_height(small.get()), 60);
      for (int y = 0; y < 60; ++y) {
        for (int x : {0, 31, 59}) {
          EXPECT_EQ(surfacePixel(small.get(), x, y), y % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u)
              << "at " << x << ", " << y;
        }
      }
    }
  }
}

TEST(PngRowsTest, ADecodeEndsWhileItsThreadsStopFlagIsSet) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    const std::string png = writePng(400, 40, interlaced, noise);
    std::atomic<bool> stop{true};
    setDecodeStopFlag(&stop);
    EXPECT_FALSE(decodePngRowsToWidth(png, 50));
    stop = false;
    EXPECT_TRUE(decodePngRowsToWidth(png, 50));
    setDecodeStopFlag(nullptr);
  }
}

}  // namespace
}  // namespace kit::codec
