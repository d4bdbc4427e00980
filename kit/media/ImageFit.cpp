/*
 * Scales an image down to a pixel width by drawing each frame into a new cairo surface. The scale
 * rises by the same ratio, so the size in points is kept.
 */
#include "kit/media/ImageFit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <cairo.h>

#include "kit/ui/ScaledImageCache.h"

namespace kit {

namespace {

ImagePtr scaledFrame(const Image& frame, int width, int height, double scale) {
  cairo_surface_t* surface = ScaledImageCache::drawScaled(frame, width, height);
  if (surface == nullptr) return nullptr;
  ImagePtr image = Image::fromSurface(surface, scale);
  // The surface that drawScaled returned belongs to this function and is released once the image
  // has been made from it.
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace

ImagePtr fitToPixelWidth(const ImagePtr& image, int pixelWidth) {
  if (!image || pixelWidth <= 0 || image->pixelWidth() <= pixelWidth) return image;
  const double ratio = double(pixelWidth) / image->pixelWidth();
  // 4000×3000 at scale 1, fitted to 1000: ratio 0.25, height 750, scale 0.25, so it is still 4000
  // points wide. The max keeps a very wide, short picture at least one row high.
  const int height = std::max(1, static_cast<int>(std::lround(image->pixelHeight() * ratio)));
  const double scale = image->scale() * ratio;
  if (!image->isAnimated()) return scaledFrame(*image, pixelWidth, height, scale);
  std::vector<ImagePtr> frames;
  frames.reserve(image->images().size());
  for (const ImagePtr& frame : image->images()) {
    ImagePtr fitted = scaledFrame(*frame, pixelWidth, height, scale);
    // If any frame fails, the whole unscaled animation is returned rather than a mix of sizes.
    if (!fitted) return image;
    frames.push_back(std::move(fitted));
  }
  return Image::animated(std::move(frames), image->frameDelays());
}

}  // namespace kit
