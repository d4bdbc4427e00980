#pragma once
// GIF through giflib. Decoding goes frame by frame so that every declared size is checked before
// anything is allocated; frames are composed on the logical screen as a browser shows them:
// transparency, and the disposal of each frame (leave, clear to transparent, restore). A frame is
// read a row at a time and only its part on the screen is kept, so a frame larger than the screen
// costs no more memory than the screen, and its rows below the screen are not decoded. Only the
// screen is kept whole while decoding (and, for a frame to be undone, the part it covers): each
// frame is kept at the size it is shown at, averaged down from the screen as it is composed.
// Encoding writes looping animations in a fixed 6×6×6 colour palette.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/codec/Surface.h"

namespace kit::codec {

// Composed frames (ARGB32, all of one size: the logical screen's, or smaller when decoded to fit)
// and their delays in seconds.
struct GifFrames {
  std::vector<Surface> frames;
  std::vector<double> delays;
  int screenWidth = 0;  // pixels wide the frames were composed at
};

class Gif {
 public:
  // Up to `maxFrames` frames (and never more than kMaxAnimationFrames or kMaxAnimationBytes of
  // them, counted at the size kept); frames after a broken one are dropped. With `fitWidth`, a
  // screen wider than that keeps its frames `fitWidth` pixels wide, the height in proportion. No
  // frames for data that is not a GIF or whose first frame does not decode.
  static GifFrames decode(std::string_view bytes, size_t maxFrames, int fitWidth = 0);
  // Frames of one size (ARGB32 or RGB24, read as opaque), shown `delayCentiseconds` each and
  // looping for ever. Colours are reduced to the fixed palette, which suits flat drawings.
  // nullopt when there are no frames, their sizes differ or giflib fails.
  static std::optional<std::string> encode(const std::vector<cairo_surface_t*>& frames,
                                           int delayCentiseconds);
};

}  // namespace kit::codec
