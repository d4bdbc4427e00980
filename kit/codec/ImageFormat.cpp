#include "kit/media/ImageFormat.h"

namespace kit {

ImageFormat sniffImageFormat(std::string_view bytes) {
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    return ImageFormat::PNG;
  }
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF) {
    return ImageFormat::JPEG;
  }
  if (bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a")) {
    return ImageFormat::GIF;
  }
  return ImageFormat::Unknown;
}

std::string imageFormatExtension(ImageFormat format) {
  switch (format) {
    case ImageFormat::PNG: return "PNG";
    case ImageFormat::JPEG: return "JPG";
    case ImageFormat::GIF: return "GIF";
    case ImageFormat::Unknown: break;
  }
  return "";
}

bool decodableSize(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
         width * height <= kMaxDecodedPixels;
}

}  // namespace kit
