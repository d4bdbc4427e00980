#include "kit/testing/SolidPng.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace kit::testing {

namespace {

std::string bigEndian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
  return bigEndian32(static_cast<std::uint32_t>(data.size())) + typed + bigEndian32(crc);
}

}  // namespace

std::string SolidPng::rgba(int width, int height, unsigned char value) {
  const std::string header = bigEndian32(static_cast<std::uint32_t>(width)) +
                             bigEndian32(static_cast<std::uint32_t>(height)) +
                             std::string("\x08\x06\0\0\0", 5);
  // Each row: filter "none", then the pixels; the rows are deflated one at a time.
  std::vector<unsigned char> row(1 + static_cast<size_t>(width) * 4, value);
  row[0] = 0;
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE);  // runs are all there is
  std::string compressed;
  std::vector<unsigned char> out(1 << 16);
  for (int y = 0; y <= height; ++y) {
    const bool last = y == height;
    zs.next_in = last ? nullptr : row.data();
    zs.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int status = Z_OK;
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      status = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - zs.avail_out);
    } while (zs.avail_out == 0 || (last && status != Z_STREAM_END));
  }
  deflateEnd(&zs);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
         chunk("IEND", "");
}

}  // namespace kit::testing
