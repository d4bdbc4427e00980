#include "kit/codec/Vp9Frame.h"

#include <cstdint>
#include <vector>

#include "kit/codec/BitReader.h"

namespace kit::codec {

namespace {

constexpr std::uint32_t kSyncCode = 0x498342;
constexpr std::uint32_t kRgb = 7;

// color_config(): the bit depth and the chroma subsampling.
void readColour(BitReader& in, int profile, VideoPicture& picture) {
  picture.bitDepth = profile >= 2 ? (in.bit() == 1 ? 12 : 10) : 8;
  const bool rgb = in.bits(3) == kRgb;
  bool halfWidth = true;
  bool halfHeight = true;
  if (!rgb) {
    in.skip(1);  // color_range
    if (profile == 1 || profile == 3) {
      halfWidth = in.bit() == 1;
      halfHeight = in.bit() == 1;
      in.skip(1);
    }
  } else {
    halfWidth = halfHeight = false;
    if (profile == 1 || profile == 3) in.skip(1);
  }
  picture.chromaFormat = halfWidth && halfHeight ? 1 : halfWidth ? 2 : 3;
}

std::optional<VideoPicture> readSize(BitReader& in, VideoPicture picture) {
  picture.width = picture.codedWidth = 1LL + in.bits(16);
  picture.height = picture.codedHeight = 1LL + in.bits(16);
  if (in.failed()) return std::nullopt;
  return picture;
}

// The size one frame's uncompressed header declares.
std::optional<VideoPicture> frameHeaderPicture(std::string_view frame) {
  BitReader in(frame);
  if (in.bits(2) != 2) return std::nullopt;  // frame_marker
  const int low = static_cast<int>(in.bit());
  const int profile = static_cast<int>(in.bit()) << 1 | low;
  if (profile == 3) in.skip(1);
  if (in.bit() == 1) return std::nullopt;  // show_existing_frame
  const bool key = in.bit() == 0;
  const bool shown = in.bit() == 1;
  const bool errorResilient = in.bit() == 1;
  VideoPicture picture;
  if (key) {
    if (in.bits(24) != kSyncCode) return std::nullopt;
    readColour(in, profile, picture);
    return readSize(in, picture);
  }
  const bool intraOnly = shown ? false : in.bit() == 1;
  if (!errorResilient) in.skip(2);  // reset_frame_context
  if (intraOnly) {
    if (in.bits(24) != kSyncCode) return std::nullopt;
    if (profile > 0) readColour(in, profile, picture);
    in.skip(8);  // refresh_frame_flags
    return readSize(in, picture);
  }
  in.skip(8);   // refresh_frame_flags
  in.skip(12);  // ref_frame_idx (3 bits) and ref_frame_sign_bias (1) of three references
  // frame_size_with_refs(): a size of its own only when no reference's is taken.
  for (int i = 0; i < 3; ++i) {
    if (in.bit() == 1 || in.failed()) return std::nullopt;
  }
  return readSize(in, picture);
}

// The frames of a superframe, whose index at the end (a marker byte 110xxxxx, each frame's size
// in 1 to 4 little-endian bytes, the marker again) lists them; the buffer itself when it is none.
std::vector<std::string_view> framesOf(std::string_view buffer) {
  if (buffer.empty()) return {};
  const auto marker = static_cast<unsigned char>(buffer.back());
  if ((marker & 0xE0) != 0xC0) return {buffer};
  const std::size_t sizeBytes = ((marker >> 3) & 3) + 1u;
  const std::size_t count = (marker & 7) + 1u;
  const std::size_t indexBytes = 2 + sizeBytes * count;
  if (buffer.size() < indexBytes ||
      static_cast<unsigned char>(buffer[buffer.size() - indexBytes]) != marker) {
    return {buffer};
  }
  std::vector<std::string_view> frames;
  std::size_t index = buffer.size() - indexBytes + 1;
  std::size_t at = 0;
  const std::size_t dataEnd = buffer.size() - indexBytes;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t size = 0;
    for (std::size_t b = 0; b < sizeBytes; ++b) {
      size |= std::size_t{static_cast<unsigned char>(buffer[index++])} << (8 * b);
    }
    if (size > dataEnd - at) break;
    frames.push_back(buffer.substr(at, size));
    at += size;
  }
  return frames;
}

}  // namespace

std::optional<VideoPicture> vp9DeclaredPicture(std::string_view buffer) {
  std::optional<VideoPicture> found;
  for (const std::string_view frame : framesOf(buffer)) {
    const auto declared = frameHeaderPicture(frame);
    if (declared && (!found || declared->frameBytes() > found->frameBytes())) found = declared;
  }
  return found;
}

}  // namespace kit::codec
