#include "kit/media/VideoPlayer.h"

#include <algorithm>

#include "kit/foundation/Log.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/PlaybinPipeline.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/URLComponents.h"

namespace kit {

namespace {

// Seconds a server may stay silent before the clip fails, as for every other request.
constexpr double kNetworkTimeout = 15;
// How often a starting clip is looked at, and how long its pipeline may stay silent before it
// counts as stalled: a file is read at once; a server gets longer than the source's own time-out.
constexpr double kWatchInterval = 0.25;
constexpr double kFileStallLimit = 3;
constexpr double kNetworkStallLimit = kNetworkTimeout + 5;
// Frames larger than this on a side are not asked for: a page cannot make the app hold giant
// bitmaps.
constexpr int kMaxFrameSide = 1920;

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool VideoPlayer::initialise() { return PlaybinPipeline::initialise(); }

void VideoPlayer::setAudioOutput(bool desktop) { PlaybinPipeline::setAudioOutput(desktop); }

int VideoPlayer::livePipelines() { return PlaybinPipeline::livePipelines(); }

bool VideoPlayer::awaitTeardowns(double seconds) {
  return PlaybinPipeline::awaitTeardowns(seconds);
}

bool VideoPlayer::canPlayType(const std::string& type) {
  return PlaybinPipeline::canPlayType(type);
}

std::shared_ptr<VideoPlayer> VideoPlayer::create() { return create(&PlaybinPipeline::make); }

std::shared_ptr<VideoPlayer> VideoPlayer::create(VideoPipeline::Maker makePipeline) {
  return std::shared_ptr<VideoPlayer>(new VideoPlayer(std::move(makePipeline)));
}

VideoPlayer::VideoPlayer(VideoPipeline::Maker makePipeline)
    : makePipeline_(std::move(makePipeline)) {}

VideoPlayer::~VideoPlayer() { release(); }

void VideoPlayer::open(const std::string& url) {
  stop();
  url_ = url;
  frame_.reset();
  frameTime_ = -1;
  natural_ = {};
  duration_ = 0;
  framesShown_ = 0;
  // Read here, on the main thread: the source is set up on GStreamer's threads.
  userAgent_ = UserDefaults::standard().stringForKey("UserAgent");
  cookies_ = CookieStorage::shared().cookieHeaderForURL(url);
}

bool VideoPlayer::build() {
  const std::string scheme = lowered(URLComponents::schemeOf(url_));
  if (scheme != "http" && scheme != "https" && scheme != "file") return false;
  VideoPipeline::Setup setup;
  setup.url = url_;
  setup.userAgent = userAgent_;
  setup.cookies = cookies_;
  setup.muted = muted_;
  setup.frameWidth = frameWidth_;
  setup.frameHeight = frameHeight_;
  const unsigned long long generation = ++generation_;
  const std::weak_ptr<VideoPlayer> weak = weak_from_this();
  VideoPipeline::Events events;
  events.frameReady = [weak, generation] {
    if (auto self = weak.lock(); self && self->current(generation)) self->takeFrame();
  };
  events.ended = [weak, generation] {
    if (auto self = weak.lock(); self && self->current(generation)) self->handleEnd();
  };
  events.failed = [weak, generation](const std::string& message) {
    if (auto self = weak.lock(); self && self->current(generation)) self->handleError(message);
  };
  pipeline_ = makePipeline_(setup, std::move(events));
  return pipeline_ != nullptr;
}

bool VideoPlayer::current(unsigned long long generation) const {
  return pipeline_ && generation_ == generation;
}

void VideoPlayer::release() {
  watch_.reset();
  pipeline_.reset();
}

// Some broken streams stop the pipeline's start without an error on the bus (a demuxer's error
// about a cut file is sometimes dropped inside the decoding bin): a start that stalls is caught
// here, so a clip never stays "loading" for good.
void VideoPlayer::watchLoading() {
  std::weak_ptr<VideoPlayer> weak = weak_from_this();
  const double limit =
      lowered(URLComponents::schemeOf(url_)) == "file" ? kFileStallLimit : kNetworkStallLimit;
  struct Progress {
    unsigned messages = 0;
    double silent = 0;
  };
  auto progress = std::make_shared<Progress>();
  watch_ = Timer::scheduledTimer(kWatchInterval, true, [weak, limit, progress] {
    auto self = weak.lock();
    if (!self || !self->pipeline_ || self->state_ != State::Loading) {
      if (self) self->watch_.reset();
      return;
    }
    const unsigned messages = self->pipeline_->messages();
    progress->silent = messages == progress->messages ? progress->silent + kWatchInterval : 0;
    progress->messages = messages;
    const VideoPipeline::Start start = self->pipeline_->start();
    if (start == VideoPipeline::Start::Failed) {
      self->handleError("the pipeline stopped starting");
    } else if (start == VideoPipeline::Start::Starting && progress->silent >= limit) {
      self->handleError("the pipeline stalled while starting");
    }
  });
}

void VideoPlayer::play() {
  switch (state_) {
    case State::Playing:
    case State::Loading:
      return;
    case State::Idle:
    case State::Failed:
      release();
      frame_.reset();
      frameTime_ = -1;
      framesShown_ = 0;
      if (url_.empty() || !build()) {
        release();
        setState(State::Failed);
        return;
      }
      setState(State::Loading);
      if (!pipeline_->play()) {
        handleError("the pipeline does not start");
        return;
      }
      watchLoading();
      return;
    case State::Ended:
      pipeline_->seekToStart();
      [[fallthrough]];
    case State::Paused:
      pipeline_->play();
      setState(framesShown_ > 0 ? State::Playing : State::Loading);
      return;
  }
}

void VideoPlayer::pause() {
  if (state_ != State::Playing && state_ != State::Loading) return;
  pipeline_->pause();
  setState(State::Paused);
}

void VideoPlayer::stop() {
  release();
  frame_.reset();
  frameTime_ = -1;
  if (state_ != State::Idle) setState(State::Idle);
}

void VideoPlayer::setMuted(bool muted) {
  muted_ = muted;
  if (pipeline_) pipeline_->setMuted(muted);
}

void VideoPlayer::setFrameSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    width = 0;
    height = 0;
  } else if (std::max(width, height) > kMaxFrameSide) {
    const double scale = double(kMaxFrameSide) / std::max(width, height);
    width = std::max(1, static_cast<int>(width * scale));
    height = std::max(1, static_cast<int>(height * scale));
  }
  if (width == frameWidth_ && height == frameHeight_) return;
  frameWidth_ = width;
  frameHeight_ = height;
  if (pipeline_) pipeline_->setFrameSize(width, height);
}

double VideoPlayer::position() const {
  if (frame_ && frameTime_ >= 0) return frameTime_;
  const double at = pipeline_ ? pipeline_->position() : -1;
  return at < 0 ? 0 : at;
}

// Asked of the pipeline until it knows, then kept: the progress line asks with every frame.
double VideoPlayer::duration() const {
  if (duration_ > 0) return duration_;
  if (pipeline_) duration_ = pipeline_->duration();
  return duration_;
}

void VideoPlayer::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  if (onStateChange) onStateChange();
}

void VideoPlayer::takeFrame() {
  if (!pipeline_) return;
  const auto keep = shared_from_this();
  VideoPipeline::DecodedFrame decoded = pipeline_->takeFrame();
  // A frame decoded before a pause or a stop reached the pipeline is not shown after it.
  if (!decoded.frame || (state_ != State::Playing && state_ != State::Loading)) return;
  frame_ = std::move(decoded.frame);
  frameTime_ = decoded.time;
  if (decoded.natural.width > 0 && decoded.natural.height > 0) natural_ = decoded.natural;
  ++framesShown_;
  if (state_ == State::Loading) setState(State::Playing);
  if (onFrame) onFrame();
}

void VideoPlayer::handleEnd() {
  if (!pipeline_) return;
  if (framesShown_ == 0) {
    // The stream ended before a single picture: nothing there to play (a cut or empty file).
    handleError("the clip has no picture");
    return;
  }
  if (looping_) {
    pipeline_->seekToStart();
    return;
  }
  setState(State::Ended);
}

void VideoPlayer::handleError(const std::string& message) {
  if (!pipeline_) return;
  log::info("video: cannot play " + url_ + ": " + message);
  release();
  frame_.reset();
  setState(State::Failed);
}

const char* toString(VideoPlayer::State state) {
  switch (state) {
    case VideoPlayer::State::Idle:
      return "idle";
    case VideoPlayer::State::Loading:
      return "loading";
    case VideoPlayer::State::Playing:
      return "playing";
    case VideoPlayer::State::Paused:
      return "paused";
    case VideoPlayer::State::Ended:
      return "ended";
    case VideoPlayer::State::Failed:
      return "failed";
  }
  return "idle";
}

}  // namespace kit
