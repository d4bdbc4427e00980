// One compressed VP9 buffer (a frame or a superframe) as the player reads its declared picture
// before the decoder sees it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/codec/Vp9Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto picture = kit::codec::vp9DeclaredPicture(bytes);
  if (picture && (picture->width < 1 || picture->width > 65536 || picture->height < 1 ||
                  picture->height > 65536 || picture->frameBytes() <= 0)) {
    __builtin_trap();
  }
  return 0;
}
