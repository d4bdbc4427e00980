#pragma once
// An owned cairo image surface: what the decoders hand out and the encoders read.

#include <memory>

#include <cairo.h>

namespace kit::codec {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

}  // namespace kit::codec
