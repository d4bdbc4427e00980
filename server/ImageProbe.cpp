#include "server/ImageProbe.h"

namespace mirthly::server {

namespace {

unsigned byteAt(std::string_view b, size_t i) {
  return static_cast<unsigned char>(b[i]);
}
unsigned be16(std::string_view b, size_t i) {
  return byteAt(b, i) << 8 | byteAt(b, i + 1);
}
unsigned le16(std::string_view b, size_t i) {
  return byteAt(b, i) | byteAt(b, i + 1) << 8;
}
unsigned be32(std::string_view b, size_t i) {
  return be16(b, i) << 16 | be16(b, i + 2);
}

std::optional<ImageInfo> sized(const char* ext, const char* type, unsigned w, unsigned h) {
  if (w == 0 || h == 0 || w > 65535 || h > 65535)
    return std::nullopt;
  return ImageInfo{ext, type, static_cast<int>(w), static_cast<int>(h)};
}

std::optional<ImageInfo> probeJpeg(std::string_view b) {
  // Walk the marker segments up to the first start-of-frame, which holds the size.
  size_t i = 2;
  while (i + 4 <= b.size()) {
    if (byteAt(b, i) != 0xFF)
      return std::nullopt;
    const unsigned marker = byteAt(b, i + 1);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    const size_t length = be16(b, i + 2);
    if (length < 2)
      return std::nullopt;
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (i + 9 > b.size())
        return std::nullopt;
      return sized("jpg", "image/jpeg", be16(b, i + 7), be16(b, i + 5));
    }
    if (marker == 0xD9 || marker == 0xDA)
      return std::nullopt;  // end or scan before any frame
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageInfo> ImageProbe::probe(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) &&
      b.substr(12, 4) == "IHDR") {
    return sized("png", "image/png", be32(b, 16), be32(b, 20));
  }
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    return sized("gif", "image/gif", le16(b, 6), le16(b, 8));
  }
  if (b.size() >= 4 && byteAt(b, 0) == 0xFF && byteAt(b, 1) == 0xD8)
    return probeJpeg(b);
  return std::nullopt;
}

}  // namespace mirthly::server
