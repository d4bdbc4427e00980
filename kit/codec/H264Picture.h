#pragma once
// The picture an H.264 stream declares in its sequence parameter sets (SPS), read without
// decoding: the decoder sizes its frames from the SPS, whatever the container says. An SPS may
// come in the container's decoder configuration (avcC, the caps' codec_data) or in the stream
// itself, as a NAL unit after a start code (Annex B) or after a length field (avcC's framing).

#include <optional>
#include <string_view>

#include "kit/codec/VideoPicture.h"

namespace kit::codec {

// The picture one SPS NAL unit (its header byte first, still escaped) declares; nullopt for any
// other NAL unit, or one cut short or out of range.
std::optional<VideoPicture> h264SpsPicture(std::string_view nal);

// The largest picture of the SPSs in a decoder configuration record (avcC); nullopt when it has
// none that reads.
std::optional<VideoPicture> h264ConfigurationPicture(std::string_view avcC);
// The NAL units' length field in a decoder configuration record (1, 2 or 4 bytes); 0 when the
// record does not read.
int h264LengthSize(std::string_view avcC);

// The largest picture of the SPSs among the NAL units of `bytes`: after start codes when
// `lengthSize` is 0 (Annex B), else each after a big-endian length of `lengthSize` bytes.
std::optional<VideoPicture> h264StreamPicture(std::string_view bytes, int lengthSize);

}  // namespace kit::codec
