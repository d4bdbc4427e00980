#pragma once
// The picture size a VP8 key frame declares in its own header (width and height, 14 bits each,
// after the start code), read without decoding: a clip's container may declare one size and
// its key frames another, and the decoder sizes its frames from the key frame.

#include <optional>
#include <string_view>

#include "kit/codec/ImageFormat.h"

namespace kit::codec {

// The size of the key frame that `frame` (one compressed VP8 frame) begins with; nullopt for an
// inter frame, or bytes too short or without the start code.
std::optional<ImageHeader> vp8KeyFrameSize(std::string_view frame);

}  // namespace kit::codec
