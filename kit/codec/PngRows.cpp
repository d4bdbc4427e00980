#include "kit/codec/PngRows.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/codec/DecodeStop.h"
#include "kit/codec/ImageFormat.h"
#include "kit/codec/Pixels.h"

namespace kit::codec {

namespace {

struct Reader {
  const unsigned char* data;
  size_t size;
  size_t at;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->at) png_error(png, "cut short");
  std::memcpy(out, reader->data + reader->at, length);
  reader->at += length;
}

void ignoreWarning(png_structp, png_const_charp) {}
[[noreturn]] void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything the decode holds, plain C data: libpng's error jump skips no destructor.
struct RowState {
  png_structp png;
  png_infop info;
  Reader reader;
  cairo_surface_t* surface;
  std::uint64_t* sums;  // one output row of premultiplied B, G, R, A sums
  unsigned char* row;   // one input row, BGRA or ARGB as cairo keeps it in memory
};

void release(RowState* s) {
  png_destroy_read_struct(&s->png, &s->info, nullptr);
  std::free(s->sums);
  std::free(s->row);
  s->sums = nullptr;
  s->row = nullptr;
}

// Writes the averaged output row `y` from the sums of `rows` input rows and clears the sums.
void flushRow(RowState* s, int y, int outWidth, png_uint_32 inWidth, png_uint_32 rows) {
  unsigned char* out = cairo_image_surface_get_data(s->surface) +
                       static_cast<size_t>(y) * cairo_image_surface_get_stride(s->surface);
  for (int x = 0; x < outWidth; ++x) {
    // The input columns of output column x: [x * inWidth / outWidth, (x + 1) * inWidth / outWidth).
    const png_uint_32 from = static_cast<png_uint_32>(std::uint64_t(x) * inWidth / outWidth);
    const png_uint_32 to = static_cast<png_uint_32>(std::uint64_t(x + 1) * inWidth / outWidth);
    const std::uint64_t count = std::uint64_t{to - from} * rows;
    for (int c = 0; c < 4; ++c) {
      std::uint64_t& sum = s->sums[static_cast<size_t>(x) * 4 + c];
      out[static_cast<size_t>(x) * 4 + c] = static_cast<unsigned char>((sum + count / 2) / count);
      sum = 0;
    }
  }
}

bool decodeRows(RowState* s, const unsigned char* data, size_t size, int outWidth) {
  s->png = nullptr;
  s->info = nullptr;
  s->surface = nullptr;
  s->sums = nullptr;
  s->row = nullptr;
  s->reader = Reader{data, size, 0};
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
  if (s->png == nullptr) return false;
  s->info = png_create_info_struct(s->png);
  if (s->info == nullptr || setjmp(png_jmpbuf(s->png))) {
    release(s);
    cairo_surface_destroy(s->surface);
    s->surface = nullptr;
    return false;
  }
  png_set_read_fn(s->png, &s->reader, readFromMemory);
  png_read_info(s->png, s->info);
  const png_uint_32 inWidth = png_get_image_width(s->png, s->info);
  const png_uint_32 inHeight = png_get_image_height(s->png, s->info);
  if (!decodableSize(inWidth, inHeight) || png_uint_32(outWidth) >= inWidth ||
      png_get_interlace_type(s->png, s->info) != PNG_INTERLACE_NONE) {
    release(s);
    return false;
  }
  // Every kind of PNG to 8-bit B, G, R, A (A, R, G, B on big-endian machines), as cairo keeps it.
  png_set_expand(s->png);
  png_set_strip_16(s->png);
  png_set_gray_to_rgb(s->png);
  png_set_add_alpha(s->png, 0xFF, pixels::kLittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  if (pixels::kLittleEndian) png_set_bgr(s->png);
  if (!pixels::kLittleEndian) png_set_swap_alpha(s->png);
  png_read_update_info(s->png, s->info);
  if (png_get_rowbytes(s->png, s->info) != size_t{inWidth} * 4) {
    release(s);
    return false;
  }
  const int outHeight =
      static_cast<int>(std::max<long long>(1, std::llround(double(inHeight) * outWidth / inWidth)));
  s->surface = pixels::newSurface(outWidth, outHeight);
  s->sums = static_cast<std::uint64_t*>(std::calloc(size_t(outWidth) * 4, sizeof(std::uint64_t)));
  s->row = static_cast<unsigned char*>(std::malloc(size_t{inWidth} * 4));
  if (s->surface == nullptr || s->sums == nullptr || s->row == nullptr) {
    release(s);
    cairo_surface_destroy(s->surface);
    s->surface = nullptr;
    return false;
  }
  cairo_surface_flush(s->surface);
  const int alpha = pixels::kLittleEndian ? 3 : 0;
  int outY = 0;
  png_uint_32 rowsIn = 0;
  for (png_uint_32 y = 0; y < inHeight; ++y) {
    if (decodeStopped()) png_error(s->png, "stopped");
    png_read_row(s->png, s->row, nullptr);
    // Summed premultiplied, as cairo keeps its pixels, so that the average is too.
    png_uint_32 x = 0;
    for (int ox = 0; ox < outWidth; ++ox) {
      const png_uint_32 to = static_cast<png_uint_32>(std::uint64_t(ox + 1) * inWidth / outWidth);
      std::uint64_t* sum = s->sums + static_cast<size_t>(ox) * 4;
      for (; x < to; ++x) {
        const unsigned char* p = s->row + size_t{x} * 4;
        const std::uint32_t a = p[alpha];
        for (int c = 0; c < 4; ++c) sum[c] += c == alpha ? a : (p[c] * a + 127) / 255;
      }
    }
    ++rowsIn;
    // The input rows of output row outY end where the next output row's begin.
    const png_uint_32 end =
        static_cast<png_uint_32>(std::uint64_t(outY + 1) * inHeight / outHeight);
    if (y + 1 >= end || y + 1 == inHeight) {
      flushRow(s, outY, outWidth, inWidth, rowsIn);
      rowsIn = 0;
      if (++outY == outHeight) break;
    }
  }
  release(s);
  cairo_surface_mark_dirty(s->surface);
  return true;
}

}  // namespace

Surface decodePngRowsToWidth(std::string_view bytes, int width) {
  if (width <= 0 || sniffImageFormat(bytes) != ImageFormat::PNG) return nullptr;
  RowState state;
  if (!decodeRows(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                  width)) {
    return nullptr;
  }
  return Surface(state.surface);
}

}  // namespace kit::codec
