#pragma once
// The graph that decodes one clip for a VideoPlayer, as the player's state machine sees it: it
// starts, pauses, goes back to the start, and hands over decoded frames, the end and failures.
// PlaybinPipeline builds it on GStreamer; tests put a pipeline of their own in its place to drive
// the state machine step by step.
//
// Threads: every call of this class happens on the main thread, and every event it sends (see
// Events) reaches the main thread as a call of its own, never inside one of these calls. Going
// (the destructor) stops the graph and releases its frames; an event already on its way may still
// arrive afterwards, so its receiver tells stale ones apart.

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>

#include "kit/ui/Geometry.h"

namespace kit {

class VideoPipeline {
 public:
  using Frame = std::shared_ptr<cairo_surface_t>;

  // What the pipeline is made for.
  struct Setup {
    // http, https or file.
    std::string url;
    // Sent with requests over http(s).
    std::string userAgent;
    std::string cookies;
    bool muted = false;
    // The size frames are scaled to; 0 x 0 keeps the clip's own.
    int frameWidth = 0;
    int frameHeight = 0;
  };

  // What the pipeline tells its player, each on the main thread.
  struct Events {
    // A decoded frame waits to be taken with takeFrame().
    std::function<void()> frameReady;
    // The stream ended.
    std::function<void()> ended;
    // The clip cannot be played, with the reason for the log.
    std::function<void(const std::string&)> failed;
  };

  // A frame decoded on the pipeline's threads.
  struct DecodedFrame {
    // Null when no frame waits.
    Frame frame;
    // The frame's time in the clip (seconds), -1 when unknown.
    double time = -1;
    // The clip's picture in square pixels; zero when not known yet.
    Size natural;
  };

  // How the start after play() goes.
  enum class Start { Starting, Started, Failed };

  // Makes a pipeline for `setup` that sends `events`; null when none can be made.
  using Maker = std::function<std::unique_ptr<VideoPipeline>(const Setup&, Events)>;

  virtual ~VideoPipeline() = default;

  // Starts or resumes playing; false when the pipeline refuses at once.
  virtual bool play() = 0;
  virtual void pause() = 0;
  // Back to the clip's start (after the end, or to loop).
  virtual void seekToStart() = 0;
  virtual void setMuted(bool muted) = 0;
  // Frames decoded from now on come at this size (0 x 0: the clip's own).
  virtual void setFrameSize(int width, int height) = 0;
  // The newest decoded frame, which no longer waits afterwards.
  virtual DecodedFrame takeFrame() = 0;
  // Seconds; negative while unknown.
  virtual double position() const = 0;
  // Seconds; 0 while unknown.
  virtual double duration() const = 0;
  virtual Start start() const = 0;
  // Messages the graph posted so far: a start that posts none for long has stalled.
  virtual unsigned messages() const = 0;
};

}  // namespace kit
