#include "kit/codec/Vp8Frame.h"

namespace kit::codec {

std::optional<ImageHeader> vp8KeyFrameSize(std::string_view frame) {
  // A 3-byte frame tag (bit 0 clear for a key frame), the start code 9D 01 2A, then width and
  // height as little-endian 16-bit words whose top two bits are a scaling hint.
  constexpr std::size_t kHeaderBytes = 10;
  if (frame.size() < kHeaderBytes) return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(frame[i]); };
  if ((byte(0) & 1) != 0) return std::nullopt;
  if (byte(3) != 0x9D || byte(4) != 0x01 || byte(5) != 0x2A) return std::nullopt;
  const long long width = (byte(6) | byte(7) << 8) & 0x3FFF;
  const long long height = (byte(8) | byte(9) << 8) & 0x3FFF;
  return ImageHeader{ImageFormat::Unknown, width, height};
}

}  // namespace kit::codec
