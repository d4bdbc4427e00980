#pragma once
// Conversions between cairo's ARGB32 (premultiplied, one native-endian 32-bit word per pixel)
// and the straight-alpha byte orders the codecs read and write.

#include <bit>
#include <cstdint>
#include <string>

#include <cairo.h>

namespace kit::pixels {

// In memory, cairo's ARGB32 word is B,G,R,A on little-endian machines and A,R,G,B on big-endian.
inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// A new ARGB32 surface of `width` x `height`, or nullptr when cairo refuses it.
cairo_surface_t* newSurface(int width, int height);

// Premultiplies a surface whose pixels were written with straight alpha, and marks it dirty.
void premultiply(cairo_surface_t* surface);

// The surface's pixels with straight alpha in cairo's in-memory byte order, rows packed
// (width * 4 bytes each). An RGB24 surface (whose fourth byte is undefined) reads as opaque.
std::string straightPixels(cairo_surface_t* surface);

}  // namespace kit::pixels
