#pragma once
// What a clip's video decoder may keep, counted before it sizes a frame. A decoder does not hold
// one picture but many: the pictures its stream may still refer to or has yet to show (up to 16
// for H.264, 8 for VP9), the one being decoded, one more per decoding thread, and those on their
// way to the screen; each as large as the picture the stream declares. A clip whose pictures
// would cost more than kMaxBytes that way is refused before its decoder hears of them, so no
// clip takes more of the memory an outside input may take.

#include "kit/codec/VideoPicture.h"

namespace kit {

enum class VideoCodec { H264, VP8, VP9, Other };

class DecoderBudget {
 public:
  // Threads a decoder may use: each holds a picture of its own (frame threads), so their count
  // is capped to keep the sum known.
  static constexpr int kThreads = 2;
  // Bytes of pictures a decoder may keep for one clip.
  static constexpr long long kMaxBytes = 192LL * 1024 * 1024;

  // Pictures `codec`'s decoder keeps at most.
  static int keptPictures(VideoCodec codec);
  // Bytes of pictures `codec`'s decoder keeps at most for `picture`.
  static long long bytes(const codec::VideoPicture& picture, VideoCodec codec);
  static bool allows(const codec::VideoPicture& picture, VideoCodec codec);
};

}  // namespace kit
