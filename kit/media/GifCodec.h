#pragma once
// GIF decoding through giflib, frame by frame so that every declared size is checked before
// anything is allocated. Frames are composed on the logical screen as a browser shows them:
// transparency, and the disposal of each frame (leave, clear to transparent, restore).

#include <string_view>

#include "kit/ui/Image.h"

namespace kit {

class GifCodec {
 public:
  // The first frame as a still image; nullptr for data that is not a decodable GIF.
  static ImagePtr decodeFirstFrame(std::string_view bytes, double scale = 1);
  // An animated image of every frame with its delay when the GIF has more than one frame, the
  // still first frame when it has one. Frames after a broken one are dropped; nullptr when not
  // even the first frame decodes. With `fitWidth`, the frames are kept at most that many pixels
  // wide as they decode, the size in points the GIF's own at `scale` (kit/media/ImageFit.h).
  static ImagePtr decodeAnimated(std::string_view bytes, double scale = 1, int fitWidth = 0);
};

}  // namespace kit
