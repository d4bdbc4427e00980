#pragma once
// Makes the demo's video clips itself: a few seconds of GStreamer's test picture (a ball moving
// over a coloured ground) with a quiet tone, encoded as WebM (VP8 and Vorbis). Each video item
// gets its own ground colour and motion, so a snapshot tells the clips apart. Nothing is fetched
// or copied from elsewhere.

#include <cstdint>
#include <optional>
#include <string>

namespace mirthly::server {

class ClipMaker {
 public:
  struct Look {
    // 0xRRGGBB of the ground and of the ball.
    std::uint32_t ground = 0x000000;
    std::uint32_t ball = 0xFFFFFF;
    // videotestsrc's ball motion: "wavy", "sweep" or "hsweep".
    std::string motion = "wavy";
  };
  struct Options {
    int width = 320;
    int height = 180;
    int framesPerSecond = 30;
    double seconds = 3;
    bool audio = true;
    Look look;
  };

  // The look of the video item `id`.
  static Look lookFor(long long id);
  // The WebM bytes; nullopt when GStreamer or one of its encoders is missing.
  static std::optional<std::string> make(const Options& options);
};

}  // namespace mirthly::server
