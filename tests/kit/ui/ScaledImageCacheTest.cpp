// Pictures drawn at another size than their pixels are scaled once per drawn size and kept,
// within a byte limit (copies larger than their pictures within a quarter of it), drawn from
// whole device pixels, and a picture's copies go with it.

#include "kit/ui/ScaledImageCache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "kit/testing/TestHome.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"

namespace kit {
namespace {

// A picture of `size` pixels with stripes, so scaling has something to filter.
ImagePtr picture(Size size) {
  ImageContext ctx(size, true, 1);
  for (int i = 0; i < 16; ++i) {
    ctx.context().setFillColor(i % 2 ? Color::fromRGB(200, 40, 40) : Color::fromRGB(20, 90, 200));
    ctx.context().fillRect({size.width * i / 16, 0, size.width / 16 + 1, size.height});
  }
  return ctx.image();
}

// Draws `image` into `box` (points) on a fresh scale-2 canvas; returns what was drawn.
ImagePtr drawn(const Image& image, const Rect& box) {
  ImageContext canvas({120, 120}, true, 2);
  canvas.context().drawImage(image, box);
  return canvas.image();
}

class ScaledImageCacheTest : public ::testing::Test {
 protected:
  testing::TestHome home;
  ScaledImageCache& cache = ScaledImageCache::shared();
};

TEST_F(ScaledImageCacheTest, APictureIsScaledOncePerDrawnSizeKeptAndDrawnFromWholePixels) {
  auto big = picture({400, 200});
  auto first = drawn(*big, {10, 10, 100, 50});
  EXPECT_EQ(cache.entryCount(), 1u);
  EXPECT_EQ(cache.byteCount(), 200u * 100u * 4u);  // 100 × 50 points at scale 2
  auto second = drawn(*big, {20, 40, 100, 50});
  EXPECT_EQ(cache.entryCount(), 1u);
  // The same pixels wherever it lands on whole pixels.
  for (int y = 0; y < 100; y += 7) {
    for (int x = 0; x < 200; x += 7) {
      ASSERT_EQ(first->pixelAt(20 + x, 20 + y), second->pixelAt(40 + x, 80 + y)) << x << "," << y;
    }
  }
  drawn(*big, {10, 10, 50, 25});
  EXPECT_EQ(cache.entryCount(), 2u);

  // Drawn larger than its pixels it is kept as well.
  drawn(*big, {0, 0, 110, 110});
  EXPECT_EQ(cache.entryCount(), 3u);
  EXPECT_EQ(cache.byteCount(), (200u * 100u + 100u * 50u + 220u * 220u) * 4u);
  // Off whole pixels (x at 20.5 pixels) the copy of its size is drawn from the nearest whole
  // pixel: the same pixels one column on, inside its box.
  auto off = drawn(*big, {10.25, 10, 100, 50});
  EXPECT_EQ(cache.entryCount(), 3u);
  for (int y = 0; y < 100; y += 7) {
    for (int x = 0; x < 198; x += 7) {
      ASSERT_EQ(first->pixelAt(20 + x, 20 + y), off->pixelAt(21 + x, 20 + y)) << x << "," << y;
    }
  }

  big.reset();
  EXPECT_EQ(cache.entryCount(), 0u);
  EXPECT_EQ(cache.byteCount(), 0u);
}

TEST_F(ScaledImageCacheTest, KeepsWithinItsByteLimitDroppingTheLeastRecentlyUsed) {
  cache.setByteLimit(std::size_t{2} * 200 * 100 * 4);
  auto a = picture({400, 200});
  auto b = picture({400, 200});
  auto c = picture({400, 200});
  drawn(*a, {0, 0, 100, 50});
  drawn(*b, {0, 0, 100, 50});
  drawn(*a, {0, 0, 100, 50});  // a used again: b is now the oldest
  drawn(*c, {0, 0, 100, 50});
  EXPECT_EQ(cache.entryCount(), 2u);
  EXPECT_LE(cache.byteCount(), 2u * 200u * 100u * 4u);
  b.reset();  // b's copy was the one dropped
  EXPECT_EQ(cache.entryCount(), 2u);
  a.reset();
  EXPECT_EQ(cache.entryCount(), 1u);
}

TEST_F(ScaledImageCacheTest, CopiesLargerThanTheirPicturesKeepWithinAQuarterOfTheLimit) {
  // A 40-pixel picture drawn in 110 points at scale 2.
  constexpr std::size_t kEnlarged = std::size_t{220} * 220 * 4;
  cache.setByteLimit(4 * kEnlarged);
  auto big = picture({400, 400});
  auto a = picture({40, 40});
  auto b = picture({40, 40});
  auto c = picture({40, 40});
  drawn(*big, {0, 0, 100, 100});
  drawn(*a, {0, 0, 110, 110});
  EXPECT_EQ(cache.entryCount(), 2u);
  // A second enlarged copy would pass the quarter: the older one goes, the smaller copy stays.
  drawn(*b, {0, 0, 110, 110});
  EXPECT_EQ(cache.entryCount(), 2u);
  EXPECT_EQ(cache.enlargedByteCount(), kEnlarged);
  EXPECT_EQ(cache.byteCount(), std::size_t{200} * 200 * 4 + kEnlarged);
  a.reset();  // a's copy was the one dropped
  EXPECT_EQ(cache.entryCount(), 2u);
  // One larger than the quarter by itself is drawn, not kept.
  drawn(*c, {0, 0, 115, 115});
  EXPECT_EQ(cache.entryCount(), 2u);
  EXPECT_EQ(cache.enlargedByteCount(), kEnlarged);
}

}  // namespace
}  // namespace kit
