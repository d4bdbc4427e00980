/*
 * Turns JPEG bytes into Images, at full size or shrunk toward a width with the size in points
 * kept, and Images back into JPEG bytes.
 */
#include "kit/media/JpegCodec.h"

#include <algorithm>

#include "kit/codec/ImageFormat.h"
#include "kit/codec/Jpeg.h"

namespace kit {

ImagePtr JpegCodec::decode(std::string_view bytes, double scale) {
  const codec::Surface surface = codec::Jpeg::decode(bytes);
  return surface ? Image::fromSurface(surface.get(), scale) : nullptr;
}

ImagePtr JpegCodec::decodeToFit(std::string_view bytes, double scale, int fitWidth) {
  const std::optional<ImageHeader> header = readImageHeader(bytes);
  const codec::Surface surface = codec::Jpeg::decode(bytes, fitWidth);
  if (!surface || !header) return nullptr;
  // Decoded over header width keeps the points: 4000 pixels fit to 1000 decode 1000 wide, ratio
  // 0.25, so at scale 2 that is 1000/(2×0.25) = 2000 points, as unshrunk.
  const double ratio = double(cairo_image_surface_get_width(surface.get())) / header->width;
  return Image::fromSurface(surface.get(), scale * ratio);
}

std::optional<std::string> JpegCodec::encode(const Image& image, double quality) {
  // 0 to 1 here, 0 to 100 for the codec; NaN means the usual 0.75.
  const double q = quality == quality ? std::clamp(quality * 100 + 0.5, 0.0, 100.0) : 75.0;
  return codec::Jpeg::encode(image.surface(), static_cast<int>(q));
}

}  // namespace kit
