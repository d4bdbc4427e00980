/*
 * Creates ARGB32 surfaces and converts their pixels between straight and premultiplied alpha. Each
 * function flushes the surface before touching its data, and premultiply marks it dirty
 * afterwards, because it writes in place.
 */
#include "kit/codec/Pixels.h"

#include <cstdint>
#include <cstring>

namespace kit::pixels {

cairo_surface_t* newSurface(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo returns an error surface rather than null, so the status check is what detects a
  // failure.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

void premultiply(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // Rows are addressed by stride, which may exceed width * 4.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      if (a == 255) continue;
      // Zero alpha clears the colour bytes too.
      if (a == 0) {
        row[x] = 0;
        continue;
      }
      // Rounds to nearest, so c = 200 and a = 128 give 100.
      auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] =
          (a << 24) | (mul((p >> 16) & 0xff) << 16) | (mul((p >> 8) & 0xff) << 8) | mul(p & 0xff);
    }
  }
  cairo_surface_mark_dirty(surface);
}

std::string straightPixels(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
  std::string out(static_cast<size_t>(width) * height * 4, '\0');
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      // The top byte of an RGB24 surface is undefined, so it is forced to opaque.
      std::uint32_t p = opaque ? (row[x] | 0xff000000u) : row[x];
      const std::uint32_t a = p >> 24;
      if (a != 255 && a != 0) {
        auto un = [a](std::uint32_t c) {
          // Divides with rounding and clamps, since a colour byte above its alpha would otherwise
          // exceed 255.
          const std::uint32_t v = (c * 255 + a / 2) / a;
          return v > 255 ? 255u : v;
        };
        p = (a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
      }
      // The copy keeps the native word's byte order.
      std::memcpy(&out[(static_cast<size_t>(y) * width + x) * 4], &p, 4);
    }
  }
  return out;
}

}  // namespace kit::pixels
