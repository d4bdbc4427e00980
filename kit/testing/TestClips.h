#pragma once
// Clips for the video player's tests and benchmarks, made at run time.
//
// H.264: no encoder of it need be installed, so the stream is written here by hand: a grey key
// frame (every macroblock predicted from its neighbours' mean, no residual) and frames that skip
// every macroblock, in a Matroska file (GStreamer's muxer). What its sequence parameter sets
// declare is set apart from the container's size, as a hostile clip would.
//
// VP9: GStreamer's test picture through vp9enc in WebM, its key frames' sizes rewritten after.

#include <cstdint>
#include <optional>
#include <string>

namespace kit::testing {

class TestClips {
 public:
  struct H264 {
    // The container's size, and the picture the frames' macroblocks cover.
    int width = 320;
    int height = 176;
    int frames = 15;
    // The size the sequence parameter set of the decoder configuration (codec_data) declares;
    // 0 x 0: width x height.
    long long configurationWidth = 0;
    long long configurationHeight = 0;
    // A sequence parameter set carried in the stream before the key frame, declaring this size;
    // 0 x 0: none.
    long long streamWidth = 0;
    long long streamHeight = 0;
  };
  // The Matroska bytes; nullopt when GStreamer or its Matroska muxer is missing.
  static std::optional<std::string> h264(const H264& clip);

  // A `width` x `height` WebM of `frames` VP9 frames whose key frames declare `declaredWidth` x
  // `declaredHeight` (0 x 0: their own); nullopt when GStreamer or vp9enc is missing, or no key
  // frame was found to rewrite.
  static std::optional<std::string> vp9(int width, int height, int frames, long long declaredWidth,
                                        long long declaredHeight);

  // One H.264 sequence parameter set NAL unit (header byte first, escaped) declaring
  // `width` x `height` in 4:2:0, cropped from whole macroblocks; `scalingLists` adds a High
  // profile's scaling matrix before the size. A count of reference frames of 2^30 - 1 or more puts
  // runs of zeros in it that need escaping.
  static std::string h264Sps(long long width, long long height, bool scalingLists = false,
                             std::uint32_t referenceFrames = 1);
  // A VP9 key frame's uncompressed header (and a few bytes after it) declaring `width` x `height`.
  static std::string vp9KeyFrame(long long width, long long height);
};

}  // namespace kit::testing
