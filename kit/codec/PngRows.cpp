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
  // An interlaced picture's rows come in seven passes, each over the whole picture, so every
  // output pixel keeps its sums until the last pass: premultiplied B, G, R, A of each, and the
  // output column and row of each input column and row.
  std::uint32_t* cells;
  std::uint32_t* columnOf;
  std::uint32_t* rowOf;
};

void release(RowState* s) {
  png_destroy_read_struct(&s->png, &s->info, nullptr);
  std::free(s->sums);
  std::free(s->row);
  std::free(s->cells);
  std::free(s->columnOf);
  std::free(s->rowOf);
  s->sums = nullptr;
  s->row = nullptr;
  s->cells = nullptr;
  s->columnOf = nullptr;
  s->rowOf = nullptr;
}

void fail(RowState* s) {
  release(s);
  cairo_surface_destroy(s->surface);
  s->surface = nullptr;
}

// Bytes the sums of an interlaced picture take for each output pixel: four 32-bit sums. They
// cannot overflow: a picture has at most kMaxDecodedPixels pixels, 255 each.
constexpr long long kCellBytes = 4 * sizeof(std::uint32_t);
static_assert(kMaxDecodedPixels * 255 <= 0xFFFFFFFFLL);

// Whether an interlaced picture of `inPixels` costs less to average into `outPixels` pixels as it
// decodes than to decode whole first.
bool cheaperThanWhole(long long inPixels, long long outPixels) {
  return outPixels * kCellBytes < inPixels * 4;
}

// The output rows (or columns) of `in` input ones averaged into `out`: input i goes to the output
// o with o * in / out <= i < (o + 1) * in / out, as the rows of a plain picture do.
std::uint32_t* spread(png_uint_32 in, int out) {
  auto* of = static_cast<std::uint32_t*>(std::malloc(size_t{in} * sizeof(std::uint32_t)));
  if (of == nullptr) return nullptr;
  png_uint_32 i = 0;
  for (int o = 0; o < out; ++o) {
    const auto to = static_cast<png_uint_32>(std::uint64_t(o + 1) * in / out);
    for (; i < to; ++i) of[i] = static_cast<std::uint32_t>(o);
  }
  return of;
}

// Reads the seven passes of an interlaced picture, each pixel added to the sums of the output
// pixel it falls in, then writes the averages. Errors jump back to decodeRows' setjmp point.
void decodePasses(RowState* s, png_uint_32 inWidth, png_uint_32 inHeight, int outWidth,
                  int outHeight) {
  const int alpha = pixels::kLittleEndian ? 3 : 0;
  for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
    const png_uint_32 columns = PNG_PASS_COLS(inWidth, pass);
    const png_uint_32 rows = PNG_PASS_ROWS(inHeight, pass);
    // libpng passes over empty passes itself.
    if (columns == 0 || rows == 0) continue;
    for (png_uint_32 passRow = 0; passRow < rows; ++passRow) {
      if (decodeStopped()) png_error(s->png, "stopped");
      png_read_row(s->png, s->row, nullptr);
      const png_uint_32 y = PNG_ROW_FROM_PASS_ROW(passRow, pass);
      std::uint32_t* cellRow = s->cells + size_t{s->rowOf[y]} * size_t(outWidth) * 4;
      for (png_uint_32 passColumn = 0; passColumn < columns; ++passColumn) {
        const png_uint_32 x = PNG_COL_FROM_PASS_COL(passColumn, pass);
        const unsigned char* p = s->row + size_t{passColumn} * 4;
        const std::uint32_t a = p[alpha];
        std::uint32_t* sum = cellRow + size_t{s->columnOf[x]} * 4;
        for (int c = 0; c < 4; ++c) sum[c] += c == alpha ? a : (p[c] * a + 127) / 255;
      }
    }
  }
  unsigned char* data = cairo_image_surface_get_data(s->surface);
  const int stride = cairo_image_surface_get_stride(s->surface);
  for (int oy = 0; oy < outHeight; ++oy) {
    const auto rowFrom = static_cast<png_uint_32>(std::uint64_t(oy) * inHeight / outHeight);
    const auto rowTo = static_cast<png_uint_32>(std::uint64_t(oy + 1) * inHeight / outHeight);
    unsigned char* out = data + static_cast<size_t>(oy) * stride;
    const std::uint32_t* cellRow = s->cells + size_t(oy) * size_t(outWidth) * 4;
    for (int ox = 0; ox < outWidth; ++ox) {
      const auto from = static_cast<png_uint_32>(std::uint64_t(ox) * inWidth / outWidth);
      const auto to = static_cast<png_uint_32>(std::uint64_t(ox + 1) * inWidth / outWidth);
      const std::uint64_t count = std::uint64_t{to - from} * (rowTo - rowFrom);
      for (int c = 0; c < 4; ++c) {
        const std::uint64_t sum = cellRow[static_cast<size_t>(ox) * 4 + c];
        out[static_cast<size_t>(ox) * 4 + c] =
            static_cast<unsigned char>(count == 0 ? 0 : (sum + count / 2) / count);
      }
    }
  }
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
  s->cells = nullptr;
  s->columnOf = nullptr;
  s->rowOf = nullptr;
  s->reader = Reader{data, size, 0};
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
  if (s->png == nullptr) return false;
  s->info = png_create_info_struct(s->png);
  if (s->info == nullptr || setjmp(png_jmpbuf(s->png))) {
    fail(s);
    return false;
  }
  png_set_read_fn(s->png, &s->reader, readFromMemory);
  png_read_info(s->png, s->info);
  const png_uint_32 inWidth = png_get_image_width(s->png, s->info);
  const png_uint_32 inHeight = png_get_image_height(s->png, s->info);
  if (!decodableSize(inWidth, inHeight) || png_uint_32(outWidth) >= inWidth) {
    release(s);
    return false;
  }
  const bool interlaced = png_get_interlace_type(s->png, s->info) != PNG_INTERLACE_NONE;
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
  if (interlaced && !cheaperThanWhole(static_cast<long long>(inWidth) * inHeight,
                                      static_cast<long long>(outWidth) * outHeight)) {
    release(s);
    return false;
  }
  s->surface = pixels::newSurface(outWidth, outHeight);
  s->row = static_cast<unsigned char*>(std::malloc(size_t{inWidth} * 4));
  if (interlaced) {
    s->cells = static_cast<std::uint32_t*>(
        std::calloc(size_t(outWidth) * size_t(outHeight) * 4, sizeof(std::uint32_t)));
    s->columnOf = spread(inWidth, outWidth);
    s->rowOf = spread(inHeight, outHeight);
  } else {
    s->sums = static_cast<std::uint64_t*>(std::calloc(size_t(outWidth) * 4, sizeof(std::uint64_t)));
  }
  if (s->surface == nullptr || s->row == nullptr ||
      (interlaced ? s->cells == nullptr || s->columnOf == nullptr || s->rowOf == nullptr
                  : s->sums == nullptr)) {
    fail(s);
    return false;
  }
  cairo_surface_flush(s->surface);
  if (interlaced) {
    decodePasses(s, inWidth, inHeight, outWidth, outHeight);
    release(s);
    cairo_surface_mark_dirty(s->surface);
    return true;
  }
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
