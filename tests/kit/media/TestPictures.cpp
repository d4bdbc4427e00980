/*
 * Builds pictures in memory for the media tests. makeGif streams giflib's output through a write
 * callback into a std::string, writing one graphics-control extension, one image descriptor and
 * the rows of each frame in turn. makeSolidGif builds a palette and one single-colour frame per
 * index, then hands both to makeGif. makePatternImage writes a gradient straight into a cairo
 * ARGB32 surface and wraps it as a kit image. The remaining helpers set the bundle root from the
 * environment and produce a 40 KB HTML body.
 */
#include "TestPictures.h"

#include <cstdlib>
#include <cstring>

#include <cairo.h>
#include <gif_lib.h>

#include "kit/foundation/Bundle.h"

namespace mediatest {

namespace {

// giflib's output callback. UserData is the string passed to EGifOpen, and returning `length`
// reports every byte as written.
int appendToString(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

}  // namespace

std::string makeGif(int width, int height, const std::vector<std::uint32_t>& palette,
                    const std::vector<GifFrame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, appendToString, &error);
  // A failed open yields an empty string, which callers can test for.
  if (!gif) return {};
  // Passing true selects GIF89a, the version that carries graphics control extensions (delay,
  // disposal, transparency).
  EGifSetGifVersion(gif, true);
  // A colour map needs a power-of-two size of at least 2. For example, 3 colours give 4 entries
  // and 5 give 8; the extra entries stay zero, which is black.
  int entries = 2;
  while (entries < static_cast<int>(palette.size())) entries *= 2;
  std::vector<GifColorType> colors(static_cast<size_t>(entries));
  for (size_t i = 0; i < palette.size(); ++i) {
    colors[i] = {static_cast<GifByteType>(palette[i] >> 16),
                 static_cast<GifByteType>((palette[i] >> 8) & 0xff),
                 static_cast<GifByteType>(palette[i] & 0xff)};
  }
  ColorMapObject* map = GifMakeMapObject(entries, colors.data());
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  GifFreeMapObject(map);
  for (const GifFrame& f : frames) {
    // Fields in giflib's order: disposal mode, no user input, delay in hundredths of a second,
    // transparent index (-1 for none).
    GraphicsControlBlock gcb{f.disposal, false, f.delayHundredths, f.transparent};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&gcb, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr);
    std::vector<int> order;
    if (f.interlaced) {
      // Writes the rows in GIF interlace pass order: rows 0, 8, 16, …, then 4, 12, …, then 2, 6,
      // …, then every odd row. For a height of 10 that is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
      for (int start : {0, 4, 2, 1}) {
        for (int y = start; y < f.height; y += start == 0 ? 8 : start * 2) order.push_back(y);
      }
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> row(static_cast<size_t>(f.width));
    for (int y : order) {
      // `indexes` must hold at least width * height bytes in row-major order; each call copies one
      // row of `width` bytes.
      std::memcpy(row.data(), &f.indexes[static_cast<size_t>(y) * f.width], row.size());
      EGifPutLine(gif, row.data(), f.width);
    }
  }
  // Closing writes the trailer into `out`, so the string is complete only after this call.
  EGifCloseFile(gif, &error);
  return out;
}

std::string makeSolidGif(int size, int frameCount, int delayHundredths) {
  std::vector<std::uint32_t> palette;
  std::vector<GifFrame> frames;
  for (int i = 0; i < frameCount; ++i) {
    // Frame i gets red (i % 16) * 0x10 and blue 0x40; for example i = 2 gives 0x200040. Its pixels
    // all use index i % 256.
    palette.push_back(0x100000u * static_cast<std::uint32_t>(i % 16) + 0x40);
    GifFrame f;
    f.width = size;
    f.height = size;
    f.indexes.assign(static_cast<size_t>(size) * static_cast<size_t>(size),
                     static_cast<std::uint8_t>(i % 256));
    f.delayHundredths = delayHundredths;
    frames.push_back(std::move(f));
  }
  // GIF colour maps hold at most 256 entries. The frame indexes i % 256 stay within the trimmed
  // palette.
  if (palette.size() > 256) palette.resize(256);
  return makeGif(size, size, palette, frames);
}

kit::ImagePtr makePatternImage(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      // Pixel (3, 2), for example, is 0xFF302000: red 48, green 32, blue 0. Both channels wrap
      // every 16 pixels.
      row[x] = 0xFF000000u | (static_cast<std::uint32_t>(x * 16 % 256) << 16) |
               (static_cast<std::uint32_t>(y * 16 % 256) << 8);
    }
  }
  cairo_surface_mark_dirty(surface);
  kit::ImagePtr image = kit::Image::fromSurface(surface, 1);
  cairo_surface_destroy(surface);
  return image;
}

void useBuildBundle() {
  const char* configured = std::getenv("MIRTHLY_BUNDLE");
  // An empty MIRTHLY_BUNDLE counts as unset.
  kit::Bundle::main().setRoot(configured && *configured ? configured : MEDIA_TEST_BUNDLE);
}

std::string nonImageBody() {
  std::string body = "<!DOCTYPE html><html><head><title>Not found</title></head><body>";
  while (body.size() < 40 * 1024 - 20) body += "<p>Nothing to see here.</p>\n";
  body += "</body></html>";
  return body;
}

}  // namespace mediatest

// Under AddressSanitizer, a single allocation over 1 GB aborts the test: no picture these tests
// decode needs one, so a decoder that trusts a giant declared size fails loudly instead of slowly.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=1024"; }
