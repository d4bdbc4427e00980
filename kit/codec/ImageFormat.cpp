/*
 * Recognises PNG, JPEG and GIF by their leading signature bytes, maps each format to its extension
 * and MIME strings, and reads the width and height a header declares without decoding. PNG and GIF
 * sizes sit at fixed offsets, while a JPEG's is found by walking its marker segments to the first
 * frame header. The size checks at the end decide whether a declared size may be decoded, and a
 * JPEG passes when some eighth of its size fits.
 */
#include "kit/codec/ImageFormat.h"

namespace kit {

// Empty input, or input shorter than a signature, falls through to Unknown.
ImageFormat sniffImageFormat(std::string_view bytes) {
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    return ImageFormat::PNG;
  }
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 &&
      static_cast<unsigned char>(bytes[2]) == 0xFF) {
    return ImageFormat::JPEG;
  }
  if (bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a")) {
    return ImageFormat::GIF;
  }
  return ImageFormat::Unknown;
}

std::string imageFormatExtension(ImageFormat format) {
  switch (format) {
    case ImageFormat::PNG:
      return "PNG";
    case ImageFormat::JPEG:
      return "JPG";
    case ImageFormat::GIF:
      return "GIF";
    case ImageFormat::Unknown:
      break;
  }
  return "";
}

std::string imageFormatMimeType(ImageFormat format) {
  switch (format) {
    case ImageFormat::PNG:
      return "image/png";
    case ImageFormat::JPEG:
      return "image/jpeg";
    case ImageFormat::GIF:
      return "image/gif";
    case ImageFormat::Unknown:
      break;
  }
  return "";
}

namespace {

// These readers do no bounds checks, so each caller checks the size first.
unsigned byteAt(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }
unsigned be16(std::string_view b, size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
unsigned le16(std::string_view b, size_t i) { return byteAt(b, i) | byteAt(b, i + 1) << 8; }
unsigned long be32(std::string_view b, size_t i) {
  return static_cast<unsigned long>(be16(b, i)) << 16 | be16(b, i + 2);
}

// A zero side makes the header unusable, so it yields nullopt.
std::optional<ImageHeader> sized(ImageFormat format, unsigned long width, unsigned long height) {
  if (width == 0 || height == 0) return std::nullopt;
  return ImageHeader{format, static_cast<long long>(width), static_cast<long long>(height)};
}

std::optional<ImageHeader> jpegHeader(std::string_view b) {
  // Walk the marker segments up to the first start-of-frame, which holds the size.
  size_t i = 2;
  while (i + 4 <= b.size()) {
    // Right after the start marker, each segment must begin with 0xFF, so any other byte means the
    // data is not walkable.
    if (byteAt(b, i) != 0xFF) return std::nullopt;
    const unsigned marker = byteAt(b, i + 1);
    // Only one byte is skipped, so the next 0xFF is read again as a marker prefix.
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // These markers carry no length field, so only their two bytes are skipped.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    const size_t length = be16(b, i + 2);
    // The length counts its own two bytes, so a value below 2 is corrupt.
    if (length < 2) return std::nullopt;
    // The frame headers, without the three codes in that range that are not frames.
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      // A frame header holds its length (2 bytes), precision (1), height (2) and width (2), so the
      // size ends 9 bytes after the marker.
      if (i + 9 > b.size()) return std::nullopt;
      return sized(ImageFormat::JPEG, be16(b, i + 7), be16(b, i + 5));
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before any frame
    // Example: at i = 2 with length 16, the next marker is read at 20.
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> readImageHeader(std::string_view bytes) {
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
      // The IHDR chunk type sits at 12, followed by the width at 16 and the height at 20.
      if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
      return sized(ImageFormat::PNG, be32(bytes, 16), be32(bytes, 20));
    case ImageFormat::GIF:
      if (bytes.size() < 10) return std::nullopt;
      return sized(ImageFormat::GIF, le16(bytes, 6), le16(bytes, 8));
    case ImageFormat::JPEG:
      return jpegHeader(bytes);
    case ImageFormat::Unknown:
      break;
  }
  return std::nullopt;
}

bool decodableSize(long long width, long long height) {
  // The side checks come first, so the product is at most 32767 squared and cannot overflow.
  return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
         width * height <= kMaxDecodedPixels;
}

int jpegScaleEighths(long long width, long long height) {
  if (width <= 0 || height <= 0) return 0;
  // Example: 8000 x 4000 (32 M pixels) fails at 8, 7 and 6 eighths, and at 5 eighths gives 5000 x
  // 2500, which fits, so the result is 5.
  for (int n = 8; n >= 1; --n) {
    if (decodableSize((width * n + 7) / 8, (height * n + 7) / 8)) return n;
  }
  return 0;
}

bool acceptedSize(ImageFormat format, long long width, long long height) {
  if (format == ImageFormat::JPEG) return jpegScaleEighths(width, height) > 0;
  return decodableSize(width, height);
}

}  // namespace kit
