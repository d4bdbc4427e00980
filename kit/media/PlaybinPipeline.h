#pragma once
// The VideoPipeline of the app: GStreamer's `playbin` reads the clip (http, https or file),
// decodes it on its own streaming threads, and converts and scales the pictures to BGRx frames
// there; a frame reaches the main thread as a cairo surface over the decoded buffer itself (no
// copy). A frame that arrives while the last one still waits replaces it, so a slow main thread
// drops frames instead of queueing them.
//
// A clip whose stream declares a picture of more than kMaxDecodedPixels (a picture's bound), or
// pictures that would cost its decoder more than DecoderBudget allows, fails before the decoder
// is told that size, so it cannot make the decoder allocate for it. The stream's own headers
// count as much as its caps: H.264's sequence parameter sets, VP8's and VP9's frame headers.
//
// Bus messages are handed to the main loop; the end and errors become Events. Going hands the
// pipeline to a thread of its own (PipelineTeardowns), which brings it to NULL (joining its
// streaming threads and its decoder's) and releases it with its frames; the main thread does not
// wait for it. GStreamer's own idle thread pools may stay.

#include <memory>
#include <string>

#include "kit/media/VideoPipeline.h"

namespace kit {

class PlaybinPipeline : public VideoPipeline {
 public:
  // Null when GStreamer does not start or has no playbin.
  static std::unique_ptr<VideoPipeline> make(const Setup& setup, Events events);
  ~PlaybinPipeline() override;
  PlaybinPipeline(const PlaybinPipeline&) = delete;
  PlaybinPipeline& operator=(const PlaybinPipeline&) = delete;

  bool play() override;
  void pause() override;
  void seekToStart() override;
  void setMuted(bool muted) override;
  void setFrameSize(int width, int height) override;
  DecodedFrame takeFrame() override;
  double position() const override;
  double duration() const override;
  Start start() const override;
  unsigned messages() const override;

  // Whether a <source type="..."> can be played: the container's demuxer and, when `type`
  // names them, its codecs' decoders are installed. An empty type can.
  static bool canPlayType(const std::string& type);
  // Audio to the desktop's audio output (true) or into a fake sink at the clip's pace (false,
  // the default).
  static void setAudioOutput(bool desktop);
  // Pipelines made and not yet finalised, in this process.
  static int livePipelines();
  // Waits until the pipelines gone so far have stopped, at most `seconds` (negative: as long as
  // they take); whether they all did. The process waits for them at exit as well.
  static bool awaitTeardowns(double seconds);
  // Starts GStreamer once; false when it cannot start.
  static bool initialise();

 private:
  struct Shared;
  PlaybinPipeline() = default;
  bool build(const Setup& setup, Events events);

  std::shared_ptr<Shared> shared_;
};

}  // namespace kit
