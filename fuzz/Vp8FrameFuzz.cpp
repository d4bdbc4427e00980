// The first bytes of a clip's compressed video frame, as the player reads a VP8 key frame's size.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/codec/Vp8Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto header = kit::codec::vp8KeyFrameSize(bytes);
  if (header && (header->width < 0 || header->width > 0x3FFF || header->height < 0 ||
                 header->height > 0x3FFF)) {
    __builtin_trap();
  }
  return 0;
}
