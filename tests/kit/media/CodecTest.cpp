// Decoding and encoding pictures: GIF frames, delays and disposal; round trips; and input that is
// not a picture, cut short, corrupted or declaring a giant size.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "TestPictures.h"
#include "kit/foundation/FileManager.h"
#include "kit/media/ImageData.h"
#include "kit/testing/SolidPng.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/GraphicsContext.h"

namespace {

using mediatest::GifFrame;

#if defined(__SANITIZE_ADDRESS__)
#define MIRTHLY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRTHLY_ASAN 1
#endif
#endif

#ifdef MIRTHLY_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

// The largest single allocation made while watching; only the sanitizer build can see them.
std::atomic<bool> watchingAllocations{false};
std::atomic<size_t> largestAllocation{0};
bool startWatchingAllocations() {
#ifdef MIRTHLY_ASAN
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(
                                    [](const volatile void*, size_t size) {
                                      if (watchingAllocations && size > largestAllocation)
                                        largestAllocation = size;
                                    },
                                    [](const volatile void*) {}) != 0;
  largestAllocation = 0;
  watchingAllocations = installed;
  return installed;
#else
  return false;
#endif
}

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

TEST(GifDecoding, FramesDelaysTransparencyAndDisposal) {
  // Palette: 0 red, 1 green, 2 blue, 3 white (used as the transparent index of the last frame).
  std::vector<GifFrame> frames(4);
  frames[0] = {0, 0, 4, 2, std::vector<std::uint8_t>(8, 0), 10, 1 /* leave */, -1};
  frames[1] = {0, 0, 2, 1, {1, 1}, 20, 2 /* clear to transparent */, -1};
  frames[2] = {2, 1, 1, 1, {2}, 0, 3 /* restore previous */, -1};
  frames[3] = {2, 0, 2, 1, {2, 3}, 5, 0, 3};
  const std::string gif =
      mediatest::makeGif(4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, frames);

  kit::ImagePtr image = kit::animatedGIFWithData(gif);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->images().size(), 4u);
  EXPECT_EQ(image->size(), (kit::Size{4, 2}));
  // A delay of 0 plays at 0.1 s, as browsers play it.
  const std::vector<double> delays = {0.1, 0.2, 0.1, 0.05};
  ASSERT_EQ(image->frameDelays().size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(image->frameDelays()[i], delays[i]) << i;

  // Expected pixels of each frame, rows top to bottom; 0 is transparent.
  const std::uint32_t expected[4][2][4] = {
      {{kRed, kRed, kRed, kRed}, {kRed, kRed, kRed, kRed}},
      {{kGreen, kGreen, kRed, kRed}, {kRed, kRed, kRed, kRed}},
      {{0, 0, kRed, kRed}, {kRed, kRed, kBlue, kRed}},
      {{0, 0, kBlue, kRed}, {kRed, kRed, kRed, kRed}},
  };
  for (size_t f = 0; f < 4; ++f) {
    const kit::Image& frame = *image->images()[f];
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(frame.pixelAt(x, y), expected[f][y][x])
            << "frame " << f << " at " << x << "," << y;
      }
    }
  }
  // The still image of the same data is the first frame.
  kit::ImagePtr still = kit::imageWithData(gif);
  ASSERT_TRUE(still);
  EXPECT_TRUE(still->images().empty());
  EXPECT_EQ(still->pixelAt(0, 0), kRed);
}

TEST(GifDecoding, OneFrameGifIsStillAndInterlacedRowsLandInPlace) {
  std::vector<std::uint32_t> palette;
  GifFrame frame{0, 0, 1, 10, {}, 10, 0, -1, true};
  for (int y = 0; y < 10; ++y) {
    palette.push_back(static_cast<std::uint32_t>(y * 20) << 16);
    frame.indexes.push_back(static_cast<std::uint8_t>(y));
  }
  kit::ImagePtr image = kit::animatedGIFWithData(mediatest::makeGif(1, 10, palette, {frame}));
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->images().empty());
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(image->pixelAt(0, y), 0xFF000000u | (static_cast<std::uint32_t>(y * 20) << 16)) << y;
  }
}

TEST(GifDecoding, FramesLargerThanTheScreenAreClippedBeforeAllocating) {
  // A 64 x 64 screen and frames of 1024 x 1024 (1 MiB of palette indexes each), one plain and
  // one interlaced, the second set off by (32, 32): index 1 in its first 8 columns, else 2.
  constexpr int kScreen = 64, kFrame = 1024;
  constexpr std::size_t kFramePixels = std::size_t{kFrame} * kFrame;
  GifFrame plain{0, 0, kFrame, kFrame, std::vector<std::uint8_t>(kFramePixels, 0), 10, 0, -1};
  GifFrame offset = plain;
  offset.left = offset.top = 32;
  offset.interlaced = true;
  for (int y = 0; y < kFrame; ++y) {
    for (int x = 0; x < kFrame; ++x)
      offset.indexes[static_cast<size_t>(y) * kFrame + static_cast<size_t>(x)] = x < 8 ? 1 : 2;
  }
  const std::string gif =
      mediatest::makeGif(kScreen, kScreen, {0xFF0000, 0x00FF00, 0x0000FF}, {plain, offset});

  const bool watching = startWatchingAllocations();
  const kit::ImagePtr image = kit::animatedGIFWithData(gif);
  watchingAllocations = false;
  ASSERT_TRUE(image);
  ASSERT_EQ(image->images().size(), 2u);
  for (const kit::ImagePtr& frame : image->images()) {
    EXPECT_EQ(frame->pixelWidth(), kScreen);
    EXPECT_EQ(frame->pixelHeight(), kScreen);
  }
  const kit::Image& second = *image->images()[1];
  EXPECT_EQ(second.pixelAt(10, 10), kRed);
  EXPECT_EQ(second.pixelAt(35, 35), kGreen);
  EXPECT_EQ(second.pixelAt(63, 63), kBlue);
  if (watching) {
    // Nothing larger than a screen's pixels, or giflib's own decoder state (about 25 KiB).
    EXPECT_LE(largestAllocation.load(),
              std::max<size_t>(std::size_t{kScreen} * kScreen * 4, 32 << 10));
  }
}

// A GIF shown narrower than its screen keeps each frame at the width shown, each pixel the
// average of those it covers, transparency and disposal as at full size.
TEST(GifDecoding, FramesAreKeptAtTheWidthShownAveragedFromTheWholeScreen) {
  // An 8 x 4 screen: a checkerboard of red and green that leaves itself, then a blue 4 x 2
  // frame at (4, 2) restored after it is shown, then a one-pixel blue frame at (7, 0).
  GifFrame checks{0, 0, 8, 4, {}, 10, 1 /* leave */, -1};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) checks.indexes.push_back(static_cast<std::uint8_t>((x + y) % 2));
  }
  const GifFrame blue{4, 2, 4, 2, std::vector<std::uint8_t>(8, 2), 10, 3 /* restore */, -1};
  const GifFrame dot{7, 0, 1, 1, {2}, 10, 0, -1};
  const std::string gif =
      mediatest::makeGif(8, 4, {0xFF0000, 0x00FF00, 0x0000FF}, {checks, blue, dot});

  const kit::ImagePtr image = kit::animatedGIFWithData(gif, 4);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->images().size(), 3u);
  EXPECT_EQ(image->size(), (kit::Size{8, 4})) << "its size in points stays the screen's";
  for (const kit::ImagePtr& frame : image->images()) {
    EXPECT_EQ(frame->pixelWidth(), 4);
    EXPECT_EQ(frame->pixelHeight(), 2);
  }
  const std::uint32_t kHalves = 0xFF808000;  // one red and one green pixel averaged
  const std::uint32_t expected[3][2][4] = {
      {{kHalves, kHalves, kHalves, kHalves}, {kHalves, kHalves, kHalves, kHalves}},
      {{kHalves, kHalves, kHalves, kHalves}, {kHalves, kHalves, kBlue, kBlue}},
      // Blue restored to the checks; the dot is one of the four pixels it is averaged with.
      {{kHalves, kHalves, kHalves, 0xFF804040}, {kHalves, kHalves, kHalves, kHalves}},
  };
  for (size_t f = 0; f < 3; ++f) {
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        const std::uint32_t got = image->images()[f]->pixelAt(x, y);
        for (int shift : {0, 8, 16, 24}) {
          EXPECT_NEAR(double(got >> shift & 0xFF), double(expected[f][y][x] >> shift & 0xFF), 1)
              << "frame " << f << " at " << x << "," << y << ", bits from " << shift;
        }
      }
    }
  }
  // At full size, what the blue frame covered is put back pixel for pixel.
  const kit::ImagePtr whole = kit::animatedGIFWithData(gif);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->images().size(), 3u);
  for (int y = 2; y < 4; ++y) {
    for (int x = 4; x < 8; ++x) {
      EXPECT_EQ(whole->images()[2]->pixelAt(x, y), (x + y) % 2 == 0 ? kRed : kGreen)
          << x << "," << y;
    }
  }
}

// The hostile GIF of the picture tab: 5 small frames over a 4096 x 4096 screen, some 60 bytes a
// frame. Shown the width of the screen, every frame is kept at that width, a few MiB in all.
TEST(GifDecoding, AGiantScreensFramesAreKeptAtTheWidthShown) {
  std::vector<GifFrame> frames;
  for (int i = 0; i < 5; ++i) {
    frames.push_back(GifFrame{i * 64, i * 64, 64, 64,
                              std::vector<std::uint8_t>(std::size_t{64} * 64, 1), 10,
                              i % 2 == 0 ? 1 : 3, -1});
  }
  const std::string gif = mediatest::makeGif(4096, 4096, {0xFF0000, 0x00FF00}, frames);
  const bool watching = startWatchingAllocations();
  const kit::ImagePtr image = kit::animatedGIFWithData(gif, 750);
  watchingAllocations = false;
  ASSERT_TRUE(image);
  ASSERT_EQ(image->images().size(), 5u) << "every frame kept";
  for (const kit::ImagePtr& frame : image->images()) {
    EXPECT_EQ(frame->pixelWidth(), 750);
    EXPECT_EQ(frame->pixelHeight(), 750);
  }
  EXPECT_EQ(image->size(), (kit::Size{4096, 4096}));
  if (watching) {
    // The composed screen (64 MiB) is the one thing held whole; the part a frame covers is kept
    // to restore, never a copy of the screen.
    EXPECT_LE(largestAllocation.load(), std::size_t{4096} * 4096 * 4);
  }
}

// Interlaced PNGs far larger than shown decode into the width shown as plain ones do, never
// holding their whole picture.
TEST(ImageData, AnInterlacedPngShownSmallNeverHoldsItsWholePicture) {
  const std::string png = kit::testing::SolidPng::rgba(4096, 4096, 0xFF, true);
  const bool watching = startWatchingAllocations();
  const kit::ImagePtr image = kit::animatedGIFWithData(png, 750);
  watchingAllocations = false;
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 750);
  EXPECT_EQ(image->pixelHeight(), 750);
  EXPECT_EQ(image->size(), (kit::Size{4096, 4096}));
  EXPECT_EQ(image->pixelAt(400, 700), 0xFFFFFFFFu);
  if (watching) {
    // The sums of 750 x 750 pixels (9 MB), not the 64 MiB of the picture.
    EXPECT_LE(largestAllocation.load(), std::size_t{750} * 750 * 16);
  }
}

TEST(ImageData, NonImageBodyGivesNoImage) {
  const std::string body = mediatest::nonImageBody();
  ASSERT_GE(body.size(), 40u * 1024 - 40);
  EXPECT_FALSE(kit::imageWithData(body));
  EXPECT_FALSE(kit::animatedGIFWithData(body));
  EXPECT_FALSE(kit::imageWithData(""));
  // A picture signature followed by text is no picture either.
  for (const std::string& magic : {std::string("\x89PNG\r\n\x1a\n", 8),
                                   std::string("\xFF\xD8\xFF", 3), std::string("GIF89a")}) {
    EXPECT_FALSE(kit::imageWithData(magic + body)) << magic;
    EXPECT_FALSE(kit::animatedGIFWithData(magic + body)) << magic;
  }
}

TEST(ImageData, PngRoundTripKeepsPixelsAndAlpha) {
  kit::ImagePtr pattern = mediatest::makePatternImage(16, 8);
  const std::optional<std::string> png = kit::PNGRepresentation(pattern);
  ASSERT_TRUE(png);
  kit::ImagePtr back = kit::imageWithData(*png);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->pixelWidth(), 16);
  ASSERT_EQ(back->pixelHeight(), 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(back->pixelAt(x, y), pattern->pixelAt(x, y)) << x << "," << y;
  }

  // Half-transparent orange survives premultiplication both ways within rounding.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 1, 110 / 255.0, 39 / 255.0, 0.5);
  cairo_paint(cr);
  cairo_destroy(cr);
  kit::ImagePtr translucent = kit::Image::fromSurface(surface);
  cairo_surface_destroy(surface);
  kit::ImagePtr decoded = kit::imageWithData(*kit::PNGRepresentation(translucent));
  ASSERT_TRUE(decoded);
  const std::uint32_t p = decoded->pixelAt(1, 1);
  EXPECT_NEAR(static_cast<int>(p >> 24), 128, 1);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xff), 255, 2);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xff), 110, 2);
  EXPECT_NEAR(static_cast<int>(p & 0xff), 39, 2);
}

TEST(ImageData, JpegQualityTradesSizeForFidelity) {
  kit::ImagePtr pattern = mediatest::makePatternImage(64, 48);
  const std::optional<std::string> best = kit::JPEGRepresentation(pattern, 1.0);
  const std::optional<std::string> small = kit::JPEGRepresentation(pattern, 0.1);
  ASSERT_TRUE(best && small);
  EXPECT_LT(small->size(), best->size());
  kit::ImagePtr back = kit::imageWithData(*best);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixelWidth(), 64);
  EXPECT_EQ(back->pixelHeight(), 48);
  const std::uint32_t want = pattern->pixelAt(20, 10), got = back->pixelAt(20, 10);
  for (int shift : {16, 8, 0}) {
    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xff), static_cast<int>((want >> shift) & 0xff),
                12);
  }
  EXPECT_FALSE(kit::JPEGRepresentation(nullptr, 0.8));
  EXPECT_FALSE(kit::PNGRepresentation(nullptr));
}

TEST(ImageData, RedrawnSmallerInAnImageContextAndReencoded) {
  // A shared picture is shrunk by drawing it at 0.9 of its size at scale 1 and re-encoding it.
  const std::string original = *kit::JPEGRepresentation(mediatest::makePatternImage(200, 100), 1.0);
  kit::ImagePtr decoded = kit::imageWithData(original);
  ASSERT_TRUE(decoded);
  const kit::Size smaller{decoded->size().width * 0.9, decoded->size().height * 0.9};
  kit::ImagePtr redrawn;
  {
    kit::ImageContext context(smaller);
    context.context().drawImage(*decoded, {0, 0, smaller.width, smaller.height});
    redrawn = context.image();
  }
  ASSERT_TRUE(redrawn);
  const std::optional<std::string> data = kit::JPEGRepresentation(redrawn, 0.8);
  ASSERT_TRUE(data);
  EXPECT_LT(data->size(), original.size());
  kit::ImagePtr back = kit::imageWithData(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixelWidth(), 180);
  EXPECT_EQ(back->pixelHeight(), 90);
}

TEST(ImageData, FileScaleComesFromTheName) {
  kit::testing::TestHome home;
  const std::string png = *kit::PNGRepresentation(mediatest::makePatternImage(40, 20));
  ASSERT_TRUE(kit::files::writeAtomically(home.path() / "logo@2x.png", png));
  ASSERT_TRUE(kit::files::writeAtomically(home.path() / "logo.png", png));
  kit::ImagePtr doubled = kit::imageWithContentsOfFile(home.path() / "logo@2x.png");
  kit::ImagePtr plain = kit::imageWithContentsOfFile(home.path() / "logo.png");
  ASSERT_TRUE(doubled && plain);
  EXPECT_EQ(doubled->size(), (kit::Size{20, 10}));
  EXPECT_EQ(plain->size(), (kit::Size{40, 20}));
  EXPECT_FALSE(kit::imageWithContentsOfFile(home.path() / "missing.png"));
}

// Every result of broken input must be no image or a sane one; ASan watches the decoders.
void expectSaneOrNothing(const std::string& bytes, const std::string& what) {
  for (const kit::ImagePtr& image : {kit::imageWithData(bytes), kit::animatedGIFWithData(bytes)}) {
    if (!image) continue;
    ASSERT_GT(image->pixelWidth(), 0) << what;
    ASSERT_GT(image->pixelHeight(), 0) << what;
    image->pixelAt(image->pixelWidth() - 1, image->pixelHeight() - 1);
    for (const kit::ImagePtr& frame : image->images()) frame->pixelAt(0, 0);
  }
}

TEST(ImageData, TruncatedAndCorruptedPicturesNeverCrash) {
  kit::ImagePtr pattern = mediatest::makePatternImage(24, 16);
  const std::vector<std::pair<std::string, std::string>> samples = {
      {"png", *kit::PNGRepresentation(pattern)},
      {"jpeg", *kit::JPEGRepresentation(pattern, 0.8)},
      {"gif", mediatest::makeSolidGif(12, 5)},
  };
  for (const auto& [kind, bytes] : samples) {
    ASSERT_TRUE(kit::imageWithData(bytes)) << kind;
    for (size_t length = 0; length < bytes.size(); ++length) {
      expectSaneOrNothing(bytes.substr(0, length), kind + " cut at " + std::to_string(length));
    }
    std::uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
      std::string broken = bytes;
      for (int flips = 0; flips < 1 + round % 4; ++flips) {
        seed = seed * 1664525u + 1013904223u;
        const size_t at = 8 + (seed >> 8) % (broken.size() - 8);
        broken[at] = static_cast<char>(broken[at] ^ (1 + (seed >> 24) % 255));
      }
      expectSaneOrNothing(broken, kind + " corrupted, round " + std::to_string(round));
    }
  }
  // A cut GIF keeps the frames that arrived whole.
  const std::string gif = mediatest::makeSolidGif(12, 5);
  kit::ImagePtr partial = kit::animatedGIFWithData(gif.substr(0, gif.size() * 3 / 4));
  ASSERT_TRUE(partial);
  EXPECT_GE(partial->images().size(), 2u);
  EXPECT_LT(partial->images().size(), 5u);
}

std::string bigEndian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

TEST(ImageData, AChunkLongerThanThePngIsRefusedBeforeAllocating) {
  // A small, whole PNG with a text chunk declaring 2 GiB - 1 bytes put before its pixels: libpng
  // would reserve the whole length before finding the data missing.
  const std::string png = *kit::PNGRepresentation(mediatest::makePatternImage(4, 4));
  const size_t afterHeader = 8 + 12 + 13;
  const std::string cut = png.substr(0, afterHeader) + bigEndian32(0x7FFFFFFF) + "tEXtTitle" +
                          std::string(1, '\0') + "seed" + png.substr(afterHeader);
  ASSERT_TRUE(kit::imageWithData(png));
  if (!startWatchingAllocations())
    GTEST_SKIP() << "allocations are visible only in the sanitizer build";
  EXPECT_FALSE(kit::imageWithData(cut));
  watchingAllocations = false;
  EXPECT_LT(largestAllocation.load(), size_t{64} << 20);
}

// `jpeg` with the size in its first frame header replaced (its data then runs short and the
// missing rows decode grey).
std::string withJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height) {
  const size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return {};
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xff);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xff);
  return jpeg;
}

TEST(ImageData, PicturesBeyondThePixelBoundAreScaledOrRefusedAndStripsKeepTheirWidth) {
  // A 7000 x 7000 RGBA PNG of one colour, some 200 KB that would decode to
  // 196 MB. PNG cannot be decoded smaller: it is refused before its pixels are allocated.
  const std::string bigPng = kit::testing::SolidPng::rgba(7000, 7000);
  EXPECT_LT(bigPng.size(), 256u * 1024);
  const bool watching = startWatchingAllocations();
  EXPECT_FALSE(kit::imageWithData(bigPng));
  watchingAllocations = false;
  if (watching) {
    EXPECT_LT(largestAllocation.load(), size_t{1} << 20);
  }

  // A JPEG declaring the same size decodes at 4/8, the largest eighth within 16 Mi pixels,
  // without ever holding the whole picture.
  const std::string jpeg = *kit::JPEGRepresentation(mediatest::makePatternImage(16, 16), 0.8);
  startWatchingAllocations();
  const kit::ImagePtr scaled = kit::imageWithData(withJpegSize(jpeg, 7000, 7000));
  watchingAllocations = false;
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->pixelWidth(), 3500);
  EXPECT_EQ(scaled->pixelHeight(), 3500);
  if (watching) {
    EXPECT_LE(largestAllocation.load(), size_t{3500} * 3500 * 4);
  }

  // A long strip of 690 x 12000 (8.3 M pixels) is within the bound at its full width, whatever
  // its height, in either format.
  const kit::ImagePtr pngStrip = kit::imageWithData(kit::testing::SolidPng::rgba(690, 12000));
  ASSERT_TRUE(pngStrip);
  EXPECT_EQ(pngStrip->pixelWidth(), 690);
  EXPECT_EQ(pngStrip->pixelHeight(), 12000);
  const kit::ImagePtr jpegStrip =
      kit::imageWithData(*kit::JPEGRepresentation(mediatest::makePatternImage(690, 12000), 0.5));
  ASSERT_TRUE(jpegStrip);
  EXPECT_EQ(jpegStrip->pixelWidth(), 690);
  EXPECT_EQ(jpegStrip->pixelHeight(), 12000);

  // The bound is on pixels: 4096 x 4096 is exactly 16 Mi and decodes whole; with one row more
  // a JPEG decodes at 7/8 and a PNG is refused.
  const kit::ImagePtr atBound = kit::imageWithData(withJpegSize(jpeg, 4096, 4096));
  ASSERT_TRUE(atBound);
  EXPECT_EQ(atBound->pixelWidth(), 4096);
  const kit::ImagePtr beyond = kit::imageWithData(withJpegSize(jpeg, 4096, 4097));
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->pixelWidth(), 3584);
  EXPECT_EQ(beyond->pixelHeight(), 3585);
  EXPECT_FALSE(kit::imageWithData(kit::testing::SolidPng::rgba(4096, 4097)));
}

TEST(ImageData, GiantDeclaredSizesAreRefusedBeforeAllocating) {
  // PNG: an IHDR (with a valid CRC) of 30000 x 30000, which is 900 M pixels.
  std::string ihdr =
      "IHDR" + bigEndian32(30000) + bigEndian32(30000) + std::string("\x08\x06\0\0\0", 5);
  const std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size())));
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + ihdr +
                          bigEndian32(crc) + bigEndian32(0) + "IEND" + bigEndian32(0xAE426082);
  EXPECT_FALSE(kit::imageWithData(png));

  // JPEG: a real one whose frame header declares 65000 x 65000, beyond the pixel bound even
  // at 1/8 of its size.
  const std::string jpeg = *kit::JPEGRepresentation(mediatest::makePatternImage(8, 8), 0.8);
  EXPECT_FALSE(kit::imageWithData(withJpegSize(jpeg, 65000, 65000)));

  // GIF: a giant logical screen with a small frame, and a small screen with a giant frame.
  auto gifWith = [](const std::string& screenSide, const std::string& frameSide) {
    std::string gif = "GIF89a" + screenSide + screenSide + std::string("\x80\x00\x00", 3);
    gif += std::string("\0\0\0\xFF\xFF\xFF", 6);  // a global palette, so only sizes can stop it
    gif += std::string("\x2C\0\0\0\0", 5) + frameSide + frameSide;
    gif += std::string("\x00\x02\x02\x4C\x01\x00\x3B", 7);
    return gif;
  };
  const std::string giant("\xFF\xFF", 2), small("\x02\x00", 2);
  for (const std::string& gif : {gifWith(giant, small), gifWith(small, giant)}) {
    EXPECT_FALSE(kit::imageWithData(gif));
    EXPECT_FALSE(kit::animatedGIFWithData(gif));
  }
}

}  // namespace
