#pragma once
// JPEG through libjpeg-turbo. libjpeg reports errors by jumping back to a setjmp point; the
// functions that hold that point keep only plain C data in their frames, so the jump never
// skips a destructor.

#include <optional>
#include <string>
#include <string_view>

#include "kit/ui/Image.h"

namespace kit {

class JpegCodec {
 public:
  // nullptr for data that is not a decodable JPEG. A file cut short decodes with its missing
  // rows grey, as libjpeg fills them.
  static ImagePtr decode(std::string_view bytes, double scale = 1);
  // Decoded at the smallest eighth of its size at least `fitWidth` pixels wide, its size in
  // points the picture's own at `scale`.
  static ImagePtr decodeToFit(std::string_view bytes, double scale, int fitWidth);
  // Baseline JPEG at `quality` from 0 (smallest) to 1 (best). Transparent pixels come out as
  // black, as JPEG has no alpha.
  static std::optional<std::string> encode(const Image& image, double quality);
};

}  // namespace kit
