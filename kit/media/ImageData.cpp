#include "kit/media/ImageData.h"

#include "kit/codec/ImageFormat.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Strings.h"
#include "kit/media/GifCodec.h"
#include "kit/media/JpegCodec.h"
#include "kit/media/PngCodec.h"

namespace kit {

ImagePtr imageWithData(std::string_view bytes, double scale) {
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
      return PngCodec::decode(bytes, scale);
    case ImageFormat::JPEG:
      return JpegCodec::decode(bytes, scale);
    case ImageFormat::GIF:
      return GifCodec::decodeFirstFrame(bytes, scale);
    case ImageFormat::Unknown:
      break;
  }
  return nullptr;
}

ImagePtr animatedGIFWithData(std::string_view bytes) {
  if (sniffImageFormat(bytes) == ImageFormat::GIF) return GifCodec::decodeAnimated(bytes, 1);
  return imageWithData(bytes, 1);
}

ImagePtr imageWithContentsOfFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = files::readBytes(path);
  if (!bytes) return nullptr;
  const std::string stem = path.stem().string();
  double scale = 1;
  if (hasSuffix(stem, "@2x")) scale = 2;
  if (hasSuffix(stem, "@3x")) scale = 3;
  return imageWithData(*bytes, scale);
}

std::optional<std::string> JPEGRepresentation(const ImagePtr& image, double quality) {
  if (!image) return std::nullopt;
  return JpegCodec::encode(*image, quality);
}

std::optional<std::string> PNGRepresentation(const ImagePtr& image) {
  if (!image) return std::nullopt;
  return PngCodec::encode(*image);
}

}  // namespace kit
