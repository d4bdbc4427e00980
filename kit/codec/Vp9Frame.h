#pragma once
// The picture size VP9 frames declare in their uncompressed headers, read without decoding: a
// key frame (and an intra-only frame) declares the size of its picture, and an inter frame may
// declare a new one; the decoder allocates for it whatever the container said.

#include <optional>
#include <string_view>

#include "kit/codec/VideoPicture.h"

namespace kit::codec {

// The largest picture the frames of `buffer` declare (one compressed frame, or a superframe of
// several with its index at the end); nullopt when none declares a size of its own (an inter
// frame that keeps a reference's size, a frame shown again) or the header is cut short.
std::optional<VideoPicture> vp9DeclaredPicture(std::string_view buffer);

}  // namespace kit::codec
