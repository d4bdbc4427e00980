#include "kit/media/ImageFit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <cairo.h>

namespace kit {

namespace {

ImagePtr scaledFrame(const Image& frame, int width, int height, double scale) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, double(width) / frame.pixelWidth(), double(height) / frame.pixelHeight());
  cairo_set_source_surface(cr, frame.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  ImagePtr image = Image::fromSurface(surface, scale);
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace

ImagePtr fitToPixelWidth(const ImagePtr& image, int pixelWidth) {
  if (!image || pixelWidth <= 0 || image->pixelWidth() <= pixelWidth) return image;
  const double ratio = double(pixelWidth) / image->pixelWidth();
  const int height = std::max(1, static_cast<int>(std::lround(image->pixelHeight() * ratio)));
  const double scale = image->scale() * ratio;
  if (!image->isAnimated()) return scaledFrame(*image, pixelWidth, height, scale);
  std::vector<ImagePtr> frames;
  frames.reserve(image->images().size());
  for (const ImagePtr& frame : image->images()) {
    ImagePtr fitted = scaledFrame(*frame, pixelWidth, height, scale);
    if (!fitted) return image;
    frames.push_back(std::move(fitted));
  }
  return Image::animated(std::move(frames), image->frameDelays());
}

}  // namespace kit
