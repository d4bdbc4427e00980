#pragma once
// Encodes drawn cairo surfaces (RGB24) as JPEG, PNG or animated GIF bytes.

#include <string>
#include <vector>

#include <cairo.h>

namespace mirthly::server {

class ImageEncoder {
 public:
  static std::string jpeg(cairo_surface_t* surface, int quality);
  static std::string png(cairo_surface_t* surface);
  // Frames of one size, shown `delayCentiseconds` each and looping for ever. Colours are
  // reduced to a fixed 6×6×6 palette, which suits the flat drawings of the demo.
  static std::string gif(const std::vector<cairo_surface_t*>& frames, int delayCentiseconds);
};

}  // namespace mirthly::server
