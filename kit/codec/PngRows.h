#pragma once
// A PNG decoded a row at a time into a smaller picture: each row is averaged into the rows and
// columns of the result as it comes (a box filter), so a picture shown narrower than it is never
// holds its whole decoded size. An interlaced PNG brings its rows in seven passes, each over the
// whole picture: its pixels are added to the sums of every output pixel as they come, and averaged
// once the last pass is read. libpng reports errors by jumping back to a setjmp point; the
// function that holds it keeps only plain C data in its frame.

#include <string_view>

#include "kit/codec/Surface.h"

namespace kit::codec {

// An ARGB32 surface `width` pixels wide (fewer than the PNG's own), its height in proportion;
// nullptr for data that is not a whole, decodable PNG, for an interlaced one whose output pixels'
// sums (16 bytes each) would cost more than decoding it whole (4 bytes an input pixel), or when
// the decode was stopped (kit/codec/DecodeStop.h).
Surface decodePngRowsToWidth(std::string_view bytes, int width);

}  // namespace kit::codec
