#pragma once
// The VideoPipeline of the app: GStreamer's `playbin` reads the clip (http, https or file),
// decodes it on its own streaming threads, and converts and scales the pictures to BGRx frames
// there; a frame reaches the main thread as a cairo surface over the decoded buffer itself (no
// copy). A frame that arrives while the last one still waits replaces it, so a slow main thread
// drops frames instead of queueing them.
//
// A clip whose stream declares a picture of more than kMaxDecodedPixels (a picture's bound) fails
// before a decoder is told that size, so it cannot make the decoder allocate for it.
//
// Bus messages are handed to the main loop; the end and errors become Events. Going brings the
// pipeline to NULL (which joins its streaming threads) and releases it with its frames;
// GStreamer's own idle thread pools may stay.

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
  // Starts GStreamer once; false when it cannot start.
  static bool initialise();

 private:
  struct Shared;
  PlaybinPipeline() = default;
  bool build(const Setup& setup, Events events);

  std::shared_ptr<Shared> shared_;
};

}  // namespace kit
