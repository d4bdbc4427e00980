// The bytes a clip's H.264 track gives the player before its decoder: a decoder configuration
// record (the caps' codec_data) and the stream's NAL units, after start codes or length fields.
// The first byte picks how the rest is read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/codec/H264Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<kit::codec::VideoPicture> picture;
  switch (data[0] % 4) {
    case 0:
      picture = kit::codec::h264ConfigurationPicture(bytes);
      break;
    case 1:
      picture = kit::codec::h264StreamPicture(bytes, kit::codec::h264LengthSize(bytes));
      break;
    case 2:
      picture = kit::codec::h264StreamPicture(bytes, 0);
      break;
    default:
      picture = kit::codec::h264StreamPicture(bytes, 4);
      break;
  }
  // Whole macroblocks, at most a million pixels a side, and a shown picture within the coded one.
  if (picture && (picture->codedWidth % 16 != 0 || picture->codedWidth <= 0 ||
                  picture->codedWidth > (1LL << 20) || picture->width <= 0 ||
                  picture->width > picture->codedWidth || picture->height <= 0 ||
                  picture->height > picture->codedHeight || picture->frameBytes() <= 0)) {
    __builtin_trap();
  }
  return 0;
}
