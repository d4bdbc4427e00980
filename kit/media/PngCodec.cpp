#include "kit/media/PngCodec.h"

#include "kit/codec/Png.h"

namespace kit {

ImagePtr PngCodec::decode(std::string_view bytes, double scale) {
  const codec::Surface surface = codec::Png::decode(bytes);
  return surface ? Image::fromSurface(surface.get(), scale) : nullptr;
}

std::optional<std::string> PngCodec::encode(const Image& image) {
  return codec::Png::encode(image.surface());
}

}  // namespace kit
