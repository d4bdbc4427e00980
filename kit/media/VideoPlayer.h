#pragma once
// Plays one video from an address (http, https or file), as the phone's media player does for a
// web page's <video>: open, play, pause, stop, position and duration, and the current frame as a
// cairo image surface. This class is the state machine; the clip is decoded by a VideoPipeline
// (PlaybinPipeline on GStreamer unless the player was created with another).
//
// Threads: the pipeline decodes, converts and scales on its own threads; a frame reaches the main
// loop at the size the owner asked for with setFrameSize(), so drawing it is a plain copy of
// pixels. Every callback, every state change the owner sees and every call of this class happen
// on the main thread.
//
// Requests over http(s) carry the "UserAgent" user default and the cookies that
// kit::CookieStorage::shared() holds for the address at open(), as every other request does.
//
// stop() (and the destructor) releases the pipeline with its frames; an event of a released
// pipeline that was already on its way is dropped. A clip that ends before a single picture
// (no video, only sound) fails. Audio goes to the desktop's audio output only
// when setAudioOutput(true) was called (the window); headless runs and tests play it into a
// fake sink at the clip's pace.

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>

#include "kit/media/VideoPipeline.h"
#include "kit/ui/Geometry.h"

namespace kit {

class Timer;

class VideoPlayer : public std::enable_shared_from_this<VideoPlayer> {
 public:
  enum class State { Idle, Loading, Playing, Paused, Ended, Failed };
  using Frame = VideoPipeline::Frame;

  static std::shared_ptr<VideoPlayer> create();
  // A player whose clips `makePipeline` decodes.
  static std::shared_ptr<VideoPlayer> create(VideoPipeline::Maker makePipeline);
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Sets the address the next play() starts from; stops what plays. A scheme other than http,
  // https or file fails at play().
  void open(const std::string& url);
  const std::string& url() const { return url_; }
  // Starts (Loading until the first frame), resumes, or starts again after the end.
  void play();
  void pause();
  // Back to Idle: the pipeline and the frames are released.
  void stop();

  void setMuted(bool muted);
  bool isMuted() const { return muted_; }
  // At the end the clip starts again instead of ending.
  void setLooping(bool looping) { looping_ = looping; }
  bool isLooping() const { return looping_; }

  // Frames are scaled to `width` x `height` pixels on GStreamer's threads from now on (the size
  // the owner draws them at; at most 1920 on a side, the clip's proportions kept); 0 x 0 keeps
  // the clip's own size. Frames already on their way keep theirs.
  void setFrameSize(int width, int height);

  State state() const { return state_; }
  // Seconds; 0 while unknown. The position is the current frame's time when there is one.
  double position() const;
  double duration() const;
  // The newest frame taken on the main thread (the last one shown when paused or ended); null
  // before the first. BGRx in a CAIRO_FORMAT_RGB24 surface, read-only.
  const Frame& currentFrame() const { return frame_; }
  // The clip's picture size in square pixels, whatever size its frames are scaled to; zero
  // before the first frame.
  Size naturalSize() const { return natural_; }
  // Frames taken on the main thread since open().
  unsigned framesShown() const { return framesShown_; }

  // Called on the main thread with each new current frame, and at each change of state().
  std::function<void()> onFrame;
  std::function<void()> onStateChange;

  // Whether a <source type="..."> can be played: the container's demuxer and, when `type`
  // names them, its codecs' decoders are installed. An empty type can.
  static bool canPlayType(const std::string& type);
  // Audio to the desktop's audio output (true) or into a fake sink (false, the default).
  static void setAudioOutput(bool desktop);
  // Pipelines made and not yet finalised, in this process. A player's pipeline stops on a thread
  // of its own after the player lets go of it.
  static int livePipelines();
  // Waits until the pipelines let go of so far have stopped, at most `seconds` (negative: as long
  // as they take); whether they all did.
  static bool awaitTeardowns(double seconds);
  // Starts GStreamer once; false when it cannot start.
  static bool initialise();

 private:
  explicit VideoPlayer(VideoPipeline::Maker makePipeline);
  bool build();
  void release();
  void setState(State state);
  void takeFrame();
  // Whether an event sent by the pipeline of `generation` is from the one the player holds.
  bool current(unsigned long long generation) const;
  void watchLoading();
  void handleEnd();
  void handleError(const std::string& message);

  std::string url_;
  std::string userAgent_;
  std::string cookies_;
  bool muted_ = false;
  bool looping_ = false;
  State state_ = State::Idle;
  Frame frame_;
  // The current frame's time in the clip (seconds), -1 when unknown.
  double frameTime_ = -1;
  Size natural_;
  mutable double duration_ = 0;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  unsigned framesShown_ = 0;
  VideoPipeline::Maker makePipeline_;
  std::unique_ptr<VideoPipeline> pipeline_;
  // Counts the pipelines made, to tell their events apart.
  unsigned long long generation_ = 0;
  std::unique_ptr<Timer> watch_;
};

using VideoPlayerPtr = std::shared_ptr<VideoPlayer>;

const char* toString(VideoPlayer::State state);

}  // namespace kit
