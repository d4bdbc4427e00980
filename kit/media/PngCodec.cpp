/*
 * Turns PNG bytes into Images through codec::Png, either at full size or narrowed to a given
 * width, and turns an Image's surface back into PNG bytes.
 */
#include "kit/media/PngCodec.h"

#include "kit/codec/ImageFormat.h"
#include "kit/codec/Png.h"

namespace kit {

ImagePtr PngCodec::decode(std::string_view bytes, double scale) {
  const codec::Surface surface = codec::Png::decode(bytes);
  return surface ? Image::fromSurface(surface.get(), scale) : nullptr;
}

ImagePtr PngCodec::decodeToFit(std::string_view bytes, double scale, int fitWidth) {
  const std::optional<ImageHeader> header = readImageHeader(bytes);
  const codec::Surface surface = codec::Png::decode(bytes, fitWidth);
  if (!surface || !header) return nullptr;
  // The decoded width over the header's width shrinks the scale, so the picture keeps its own size
  // in points: a 1000-pixel-wide header decoded 250 wide at scale 2 gives 0.5, and 250 pixels are
  // 500 points.
  const double ratio = double(cairo_image_surface_get_width(surface.get())) / header->width;
  return Image::fromSurface(surface.get(), scale * ratio);
}

std::optional<std::string> PngCodec::encode(const Image& image) {
  return codec::Png::encode(image.surface());
}

}  // namespace kit
