#pragma once
// A PNG decoded a row at a time into a smaller picture: each row is averaged into the rows and
// columns of the result as it comes (a box filter), so a picture shown narrower than it is never
// holds its whole decoded size. libpng reports errors by jumping back to a setjmp point; the
// function that holds it keeps only plain C data in its frame.

#include <string_view>

#include "kit/codec/Surface.h"

namespace kit::codec {

// An ARGB32 surface `width` pixels wide (fewer than the PNG's own), its height in proportion;
// nullptr for data that is not a whole, decodable PNG, for an interlaced one (its rows come in
// seven passes), or when the decode was stopped (kit/codec/DecodeStop.h).
Surface decodePngRowsToWidth(std::string_view bytes, int width);

}  // namespace kit::codec
