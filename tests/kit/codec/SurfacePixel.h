#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kit::testing {

// The 32-bit word of a decoded picture's pixel, as cairo keeps it (0xAARRGGBB in native order).
inline std::uint32_t surfacePixel(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  std::uint32_t word = 0;
  std::memcpy(&word,
              cairo_image_surface_get_data(surface) +
                  static_cast<size_t>(y) * cairo_image_surface_get_stride(surface) +
                  static_cast<size_t>(x) * 4,
              4);
  return word;
}

}  // namespace kit::testing
