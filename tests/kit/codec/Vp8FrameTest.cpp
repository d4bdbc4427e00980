// The size a VP8 key frame declares, read from its first ten bytes.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/codec/Vp8Frame.h"

namespace kit::codec {
namespace {

// A key frame's first ten bytes: the frame tag, the start code, then the width and height words
// (little-endian, 14 bits of size under 2 bits of scaling).
std::string keyFrame(unsigned widthWord, unsigned heightWord, unsigned char tag = 0x50) {
  return std::string{static_cast<char>(tag),
                     0x2F,
                     0x00,
                     static_cast<char>(0x9D),
                     0x01,
                     0x2A,
                     static_cast<char>(widthWord & 0xFF),
                     static_cast<char>(widthWord >> 8),
                     static_cast<char>(heightWord & 0xFF),
                     static_cast<char>(heightWord >> 8)};
}

std::string withByte(std::string bytes, size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

TEST(Vp8FrameTest, AKeyFrameDeclaresFourteenBitsOfSizeUnderItsScalingBits) {
  struct Case {
    const char* what;
    std::string frame;
    std::optional<long long> width, height;
  };
  const Case cases[] = {
      {"320 x 180", keyFrame(320, 180), 320, 180},
      {"scaling bits on both words", keyFrame(0xC000 | 320, 0x4000 | 180), 320, 180},
      {"the largest size", keyFrame(0xFFFF, 0xBFFF), 16383, 16383},
      {"an inter frame", keyFrame(320, 180, 0x51), std::nullopt, std::nullopt},
      {"no start code", withByte(keyFrame(320, 180), 5, 0x2B), std::nullopt, std::nullopt},
      {"cut short", keyFrame(320, 180).substr(0, 9), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto size = vp8KeyFrameSize(c.frame);
    ASSERT_EQ(size.has_value(), c.width.has_value());
    if (!size) continue;
    EXPECT_EQ(size->width, *c.width);
    EXPECT_EQ(size->height, *c.height);
  }
}

}  // namespace
}  // namespace kit::codec
