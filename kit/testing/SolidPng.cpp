/*
 * Builds a one-value PNG in memory: the header chunk, one IDAT of every row deflated through a
 * reused 64 KiB buffer, and an empty closing chunk, each framed by chunk(). Within a pass the rows
 * are identical, so only one row at a time is held, never the whole picture. Interlacing changes
 * only which rows go in and how wide they are, not their bytes.
 */
#include "kit/testing/SolidPng.h"

#include <zlib.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace kit::testing {

namespace {

// Four bytes, most significant first, as PNG stores lengths and sizes; each cast keeps only the
// low byte of its shift.
std::string bigEndian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The length counts the data alone, while zlib's CRC-32 runs over type and data together, so the
// type is joined to the data before the sum.
std::string chunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
  return bigEndian32(static_cast<std::uint32_t>(data.size())) + typed + bigEndian32(crc);
}

}  // namespace

std::string SolidPng::rgba(int width, int height, unsigned char value, bool interlaced) {
  const std::string header = bigEndian32(static_cast<std::uint32_t>(width)) +
                             bigEndian32(static_cast<std::uint32_t>(height)) +
                             std::string("\x08\x06\0\0", 4) + (interlaced ? '\1' : '\0');
  // The rows, a pass at a time when interlaced: the pass's columns and rows of the picture (those
  // at the pass's start and step), empty passes left out.
  struct Pass {
    int column, row, columnStep, rowStep;
  };
  // Each entry gives a start column, start row, column step and row step.
  static constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  // Without interlacing there is a single pass that starts at 0 and steps by 1, which is every
  // pixel.
  std::vector<Pass> passes{{0, 0, 1, 1}};
  if (interlaced) passes.assign(std::begin(kAdam7), std::end(kAdam7));
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE);  // runs are all there is
  std::string compressed;
  std::vector<unsigned char> out(1 << 16);
  // With a row it feeds those bytes; with null it finishes the stream. It loops while deflate
  // fills the whole buffer, and when finishing until Z_STREAM_END, because pending output may not
  // fit in one buffer.
  const auto deflateRow = [&](std::vector<unsigned char>* row) {
    zs.next_in = row ? row->data() : nullptr;
    zs.avail_in = row ? static_cast<uInt>(row->size()) : 0;
    int status = Z_OK;
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      status = deflate(&zs, row ? Z_NO_FLUSH : Z_FINISH);
      compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - zs.avail_out);
    } while (zs.avail_out == 0 || (!row && status != Z_STREAM_END));
  };
  for (const Pass& pass : passes) {
    // Ceiling division gives the pass's width. For example, width 10 with start 4 and step 8 gives
    // (10-4+7)/8 = 1 column. Width 3 with the same pass gives 0, so the pass is skipped.
    const int columns = (width - pass.column + pass.columnStep - 1) / pass.columnStep;
    const int rows = (height - pass.row + pass.rowStep - 1) / pass.rowStep;
    if (columns <= 0 || rows <= 0) continue;
    // Each row: filter "none", then the pixels; the rows are deflated one at a time.
    std::vector<unsigned char> row(1 + static_cast<size_t>(columns) * 4, value);
    // The first byte of a row is its filter type, here 0; the pixel bytes after it all hold
    // `value`.
    row[0] = 0;
    for (int y = 0; y < rows; ++y) deflateRow(&row);
  }
  // Flushing only after every pass puts all the rows in one zlib stream, which is written as the
  // single IDAT.
  deflateRow(nullptr);
  deflateEnd(&zs);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
         chunk("IEND", "");
}

}  // namespace kit::testing
