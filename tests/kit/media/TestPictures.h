#pragma once
// Small pictures made in memory for the media tests: GIFs with chosen frames, and PNG/JPEG
// encodings of a known pattern.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/ui/Image.h"

namespace mediatest {

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indexes;  // width * height palette indexes
  int delayHundredths = 10;
  int disposal = 0;      // giflib DISPOSAL_UNSPECIFIED .. DISPOSE_PREVIOUS
  int transparent = -1;  // palette index, -1 for none
  bool interlaced = false;
};

// A GIF89a of `width` x `height` with the global palette `palette` (0xRRGGBB each).
std::string makeGif(int width, int height, const std::vector<std::uint32_t>& palette,
                    const std::vector<GifFrame>& frames);
// A GIF of `frameCount` solid frames of `size` x `size`, frame i in palette colour i.
std::string makeSolidGif(int size, int frameCount, int delayHundredths = 10);

// A `width` x `height` image whose pixel (x, y) is opaque 0xFF000000 | (x * 16) << 16 | (y * 16)
// << 8.
kit::ImagePtr makePatternImage(int width, int height);

// Points the main bundle at this build's copy of the bundle unless MIRTHLY_BUNDLE names one.
void useBuildBundle();

// 40 KB of bytes that are no picture (an HTML page with a long body).
std::string nonImageBody();

}  // namespace mediatest
