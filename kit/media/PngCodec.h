#pragma once
// PNG through libpng's simplified interface, which keeps libpng's error jumps inside libpng:
// a broken or truncated file is a failed call, never a jump through our frames.

#include <optional>
#include <string>
#include <string_view>

#include "kit/ui/Image.h"

namespace kit {

class PngCodec {
 public:
  // nullptr for data that is not a whole, decodable PNG.
  static ImagePtr decode(std::string_view bytes, double scale = 1);
  // Decoded at most `fitWidth` pixels wide (a row at a time), its size in points the picture's
  // own at `scale`.
  static ImagePtr decodeToFit(std::string_view bytes, double scale, int fitWidth);
  // 8-bit RGBA PNG of the image's (first frame's) pixels; nullopt when encoding fails.
  static std::optional<std::string> encode(const Image& image);
};

}  // namespace kit
