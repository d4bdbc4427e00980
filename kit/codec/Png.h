#pragma once
// PNG through libpng's simplified interface, which keeps libpng's error jumps inside libpng:
// a broken or truncated file is a failed call, never a jump through our frames.

#include <optional>
#include <string>
#include <string_view>

#include "kit/codec/Surface.h"

namespace kit::codec {

class Png {
 public:
  // An ARGB32 surface; nullptr for data that is not a whole, decodable PNG or that declares a
  // size beyond decodableSize().
  static Surface decode(std::string_view bytes);
  // The same at most `fitWidth` pixels wide: a wider PNG is averaged down a row at a time as it
  // decodes (kit/codec/PngRows.h), an interlaced one too when it is shown at most half as wide
  // (else it is decoded whole first, which then costs less).
  static Surface decode(std::string_view bytes, int fitWidth);
  // 8-bit RGBA PNG of an ARGB32 or RGB24 surface; nullopt when encoding fails.
  static std::optional<std::string> encode(cairo_surface_t* surface);
};

}  // namespace kit::codec
