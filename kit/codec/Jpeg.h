#pragma once
// JPEG through libjpeg-turbo. libjpeg reports errors by jumping back to a setjmp point; the
// functions that hold that point keep only plain C data in their frames, so the jump never
// skips a destructor.

#include <optional>
#include <string>
#include <string_view>

#include "kit/codec/Surface.h"

namespace kit::codec {

class Jpeg {
 public:
  // An opaque ARGB32 surface, scaled down while decoding by the largest of 1/8 ... 8/8 that
  // brings it within decodableSize(); nullptr for data that is not a decodable JPEG, that is
  // too large even at 1/8, whose decoding needs more than kMaxJpegWorkingBytes, that has more
  // than kMaxJpegScans scans, or that was stopped (kit/codec/DecodeStop.h). A file cut
  // short decodes with its missing rows grey, as libjpeg fills them. With `fitWidth`, the
  // smallest of those scales that is still at least `fitWidth` pixels wide is taken: a picture
  // shown smaller is never decoded whole.
  static Surface decode(std::string_view bytes, long long fitWidth = 0);
  // Baseline JPEG of an ARGB32 or RGB24 surface at `quality` from 0 (smallest) to 100 (best).
  // Transparent pixels come out black, as JPEG has no alpha.
  static std::optional<std::string> encode(cairo_surface_t* surface, int quality);
};

}  // namespace kit::codec
