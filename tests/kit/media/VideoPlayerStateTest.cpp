// The video player's state machine on a pipeline the test drives step by step: the test decides
// when a frame is decoded, when its event reaches the main thread, and when the stream ends, so
// orders that a real pipeline produces only now and then are played every time.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/media/VideoPipeline.h"
#include "kit/media/VideoPlayer.h"
#include "kit/testing/TestHome.h"

namespace {

using kit::VideoPipeline;
using kit::VideoPlayer;
using State = VideoPlayer::State;

// What the test sees of the pipelines the player made, the last one's events included.
struct PipelineLog {
  int made = 0;
  bool alive = false;
  int seeks = 0;
  VideoPipeline::Events events;
  // The frame "decoded on the pipeline's threads" that waits to be taken.
  VideoPipeline::Frame pending;
};

class FakePipeline : public VideoPipeline {
 public:
  explicit FakePipeline(std::shared_ptr<PipelineLog> log) : log_(std::move(log)) {
    ++log_->made;
    log_->alive = true;
  }
  ~FakePipeline() override { log_->alive = false; }

  bool play() override { return true; }
  void pause() override {}
  void seekToStart() override { ++log_->seeks; }
  void setMuted(bool) override {}
  void setFrameSize(int, int) override {}
  DecodedFrame takeFrame() override {
    DecodedFrame decoded;
    decoded.frame = std::move(log_->pending);
    decoded.natural = {320, 180};
    return decoded;
  }
  double position() const override { return -1; }
  double duration() const override { return 0; }
  Start start() const override { return Start::Starting; }
  unsigned messages() const override { return 0; }

 private:
  std::shared_ptr<PipelineLog> log_;
};

class VideoPlayerStateTest : public ::testing::Test {
 protected:
  VideoPlayerStateTest() {
    player =
        VideoPlayer::create([log = log](const VideoPipeline::Setup&, VideoPipeline::Events events) {
          log->events = std::move(events);
          return std::make_unique<FakePipeline>(log);
        });
    player->onFrame = [this] { ++framesSeen; };
    player->open("file:///clips/clip.webm");
  }

  // A frame decoded on the pipeline's threads; its event has not reached the main thread yet.
  VideoPipeline::Frame decode() {
    log->pending = VideoPipeline::Frame(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4),
                                        cairo_surface_destroy);
    return log->pending;
  }
  // The frame's event, as the main loop hands it over.
  void arrive(const VideoPipeline::Events& events) { events.frameReady(); }

  kit::testing::TestHome home;
  std::shared_ptr<PipelineLog> log = std::make_shared<PipelineLog>();
  std::shared_ptr<VideoPlayer> player;
  int framesSeen = 0;
};

TEST_F(VideoPlayerStateTest, AClipThatEndsWithoutAPictureFailsAndOneWithPicturesEnds) {
  const struct {
    const char* name;
    int frames;
    bool looping;
    State after;
    int seeks;
  } cases[] = {
      {"sound only", 0, false, State::Failed, 0},
      {"sound only, looping", 0, true, State::Failed, 0},
      {"pictures", 2, false, State::Ended, 0},
      {"pictures, looping", 2, true, State::Playing, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player->stop();
    log->seeks = 0;
    player->setLooping(c.looping);
    player->play();
    ASSERT_EQ(player->state(), State::Loading);
    for (int i = 0; i < c.frames; ++i) {
      decode();
      arrive(log->events);
    }
    log->events.ended();
    EXPECT_EQ(player->state(), c.after);
    EXPECT_EQ(log->seeks, c.seeks);
    EXPECT_EQ(player->currentFrame() != nullptr, c.frames > 0) << "the last picture stays";
    EXPECT_EQ(log->alive, c.after != State::Failed) << "a failed clip holds no pipeline";
  }
}

TEST_F(VideoPlayerStateTest, AFrameDecodedBeforeAPauseOrAStopIsNeverShown) {
  player->play();
  const auto first = decode();
  arrive(log->events);
  ASSERT_EQ(player->state(), State::Playing);
  ASSERT_EQ(player->currentFrame(), first);
  EXPECT_EQ(player->naturalSize(), (kit::Size{320, 180}));

  // Decoded while the pause was on its way to the pipeline: the paused picture stays.
  decode();
  player->pause();
  arrive(log->events);
  EXPECT_EQ(player->state(), State::Paused);
  EXPECT_EQ(player->currentFrame(), first);
  EXPECT_EQ(player->framesShown(), 1u);
  EXPECT_EQ(framesSeen, 1);

  // Playing again shows what is decoded from then on.
  player->play();
  const auto resumed = decode();
  arrive(log->events);
  EXPECT_EQ(player->state(), State::Playing);
  EXPECT_EQ(player->currentFrame(), resumed);
  EXPECT_EQ(framesSeen, 2);

  // Decoded while the stop was on its way: its event outlives the pipeline and shows nothing,
  // neither now nor once another start made a pipeline anew.
  decode();
  const VideoPipeline::Events stopped = log->events;
  player->stop();
  EXPECT_FALSE(log->alive);
  arrive(stopped);
  EXPECT_EQ(player->state(), State::Idle);
  EXPECT_EQ(player->currentFrame(), nullptr);
  player->play();
  decode();
  arrive(stopped);
  EXPECT_EQ(player->state(), State::Loading);
  EXPECT_EQ(player->currentFrame(), nullptr);
  EXPECT_EQ(framesSeen, 2);
}

}  // namespace
