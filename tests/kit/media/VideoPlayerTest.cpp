// The video player on real GStreamer pipelines: clips the demo server's clip maker encodes,
// played from files and over loopback HTTP, with the audio in a fake sink.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/VideoPlayer.h"
#include "kit/net/CookieStorage.h"
#include "kit/testing/ClosedPort.h"
#include "kit/testing/TestHome.h"
#include "server/ClipMaker.h"
#include "tests/kit/media/ClipFileTest.h"
#include "tests/support/LoopbackDemoServer.h"

namespace {

using kit::VideoPlayer;
using State = VideoPlayer::State;
using mirthly::server::ClipMaker;

// Clips are made once per process: encoding is quick but not free.
const std::string& clipBytes(double seconds) {
  // The cache is keyed by duration and lasts for the process. A failed encode stores an empty
  // string, so the next call for that duration tries to encode again.
  static std::map<double, std::string> made;
  auto& bytes = made[seconds];
  if (bytes.empty()) {
    ClipMaker::Options options;
    options.seconds = seconds;
    // lookFor(3001) sets the clip's colours; the tests compare frame pixels with its `ground`.
    options.look = ClipMaker::lookFor(3001);
    bytes = ClipMaker::make(options).value_or("");
  }
  return bytes;
}

// The RGB of the pixel at (x, y) of a frame.
std::uint32_t pixel(const VideoPlayer::Frame& frame, int x, int y) {
  // Expects a 32-bit-per-pixel surface. It reads one native-endian word at (x, y) and masks off
  // the top byte, keeping 0xRRGGBB.
  auto* data = cairo_image_surface_get_data(frame.get());
  const int stride = cairo_image_surface_get_stride(frame.get());
  return *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride +
                                                 static_cast<std::ptrdiff_t>(x) * 4) &
         0xFFFFFF;
}

using kit::testing::closedPort;

// Compares each 8-bit channel separately. For example, 0x102030 and 0x282030 differ by 24 in red,
// which passes with a tolerance of 24.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

using VideoPlayerTest = kit::testing::ClipFileTest;

TEST_F(VideoPlayerTest, PlaysPausesAndReleasesEverythingOnStop) {
  const std::string& clip = clipBytes(3);
  ASSERT_FALSE(clip.empty()) << "the clip maker needs GStreamer's vp8enc, vorbisenc and webmmux";
  auto player = VideoPlayer::create();
  std::vector<State> states;
  // Records every state change in order, so the test can check that no state beyond Loading and
  // Playing appeared.
  player->onStateChange = [&] { states.push_back(player->state()); };
  player->open(file("clip.webm", clip));
  // Opening alone starts nothing; the player stays Idle until play().
  EXPECT_EQ(player->state(), State::Idle);
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->framesShown() >= 5; }));
  EXPECT_EQ(player->state(), State::Playing);
  EXPECT_EQ(states, (std::vector<State>{State::Loading, State::Playing}));
  EXPECT_EQ(player->naturalSize(), (kit::Size{320, 180}));
  EXPECT_NEAR(player->duration(), 3.0, 0.1);
  // The clip's own ground: the top left corner never meets the ball.
  EXPECT_TRUE(near(pixel(player->currentFrame(), 2, 2), ClipMaker::lookFor(3001).ground, 24))
      << std::hex << pixel(player->currentFrame(), 2, 2);

  // Frames come scaled to the size asked for, in the clip's colours; its own size stays.
  player->setFrameSize(160, 90);
  // Frames already shown keep their old size. This waits until one arrives at the requested 160 x
  // 90.
  ASSERT_TRUE(waitFor([&] {
    return cairo_image_surface_get_width(player->currentFrame().get()) == 160 &&
           cairo_image_surface_get_height(player->currentFrame().get()) == 90;
  }));
  EXPECT_EQ(player->naturalSize(), (kit::Size{320, 180}));
  EXPECT_TRUE(near(pixel(player->currentFrame(), 2, 2), ClipMaker::lookFor(3001).ground, 24))
      << std::hex << pixel(player->currentFrame(), 2, 2);

  // The clip plays at its own pace: a third of a second later the position moved on.
  const double before = player->position();
  // After 0.35 s the position must have moved by more than 0.2 s and still be short of the 3 s
  // end.
  idle(0.35);
  EXPECT_GT(player->position(), before + 0.2);
  EXPECT_LT(player->position(), 3.0);

  player->pause();
  EXPECT_EQ(player->state(), State::Paused);
  idle(0.05);
  const unsigned paused = player->framesShown();
  const auto still = player->currentFrame();
  // While paused, neither the frame count nor the current frame may change over 0.3 s.
  idle(0.3);
  EXPECT_EQ(player->framesShown(), paused);
  EXPECT_EQ(player->currentFrame(), still);

  player->play();
  ASSERT_TRUE(waitFor([&] { return player->framesShown() > paused; }));
  EXPECT_EQ(player->state(), State::Playing);

  EXPECT_EQ(VideoPlayer::livePipelines(), 1);
  player->stop();
  EXPECT_EQ(player->state(), State::Idle);
  EXPECT_EQ(player->currentFrame(), nullptr);
  // stop() returns Idle with no frame at once, but the pipeline is released later. This waits
  // until the live count falls to 0.
  EXPECT_TRUE(waitFor([] { return VideoPlayer::livePipelines() == 0; }, 60))
      << VideoPlayer::livePipelines();
}

TEST_F(VideoPlayerTest, EndsOrLoopsAndStartsAgainAfterTheEnd) {
  // A 0.5 s clip must show at least 10 frames before it ends.
  const std::string url = file("short.webm", clipBytes(0.5));
  auto player = VideoPlayer::create();
  player->open(url);
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->state() == State::Ended; }));
  const unsigned once = player->framesShown();
  EXPECT_GE(once, 10u);
  EXPECT_TRUE(player->currentFrame()) << "the last frame stays on show";

  // Calling play() after Ended plays the clip again from the start and adds at least another 10
  // frames.
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->state() == State::Ended; }));
  EXPECT_GE(player->framesShown(), once + 10);

  auto looping = VideoPlayer::create();
  looping->setLooping(true);
  looping->open(url);
  looping->play();
  // Showing more frames than two full passes proves the looping player went past the end and
  // restarted.
  ASSERT_TRUE(waitFor([&] { return looping->framesShown() > 2 * once; }));
  EXPECT_EQ(looping->state(), State::Playing);
  // Releasing both players starts their teardown. The test waits for the teardowns to finish and
  // then for no live pipeline to remain.
  looping.reset();
  player.reset();
  EXPECT_TRUE(VideoPlayer::awaitTeardowns(60));
  EXPECT_TRUE(kit::RunLoop::main().runUntil([] { return VideoPlayer::livePipelines() == 0; }, 60));
}

TEST_F(VideoPlayerTest, WhatCannotBePlayedFailsAndHoldsNothing) {
  const std::string& clip = clipBytes(3);
  // closedPort gives a loopback port with nothing listening, so the connection is refused.
  const int port = closedPort();
  const struct {
    const char* name;
    std::string url;
  } cases[] = {
      {"corrupt bytes", file("corrupt.webm", std::string(20000, '\x5a'))},
      {"cut after its header", file("cut.webm", clip.substr(0, 300))},
      {"refused address", "http://127.0.0.1:" + std::to_string(port) + "/clip.webm"},
      {"missing file", "file:///nonexistent/clip.webm"},
      {"another scheme", "rtsp://127.0.0.1/clip"},
      {"no address", ""},
  };
  // Each case must fail, show no frame and leave no live pipeline behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto player = VideoPlayer::create();
    player->open(c.url);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->state() == State::Failed; }));
    EXPECT_EQ(player->currentFrame(), nullptr);
    EXPECT_TRUE(VideoPlayer::awaitTeardowns(60));
    EXPECT_TRUE(
        kit::RunLoop::main().runUntil([] { return VideoPlayer::livePipelines() == 0; }, 60));
    // A failed clip may be tried again; it fails again.
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->state() == State::Failed; }));
  }
}

TEST_F(VideoPlayerTest, HttpRequestsCarryTheUserAgentAndTheStoredCookies) {
  mirthly::testing::LoopbackDemoServer server;
  ASSERT_TRUE(server.start());
  // The HTTP User-Agent comes from the "UserAgent" user default.
  kit::UserDefaults::standard().setObject("UserAgent", "MirthlyTest/1.0 video");
  kit::HTTPCookie cookie;
  cookie.name = "visit";
  cookie.value = "v-123";
  cookie.domain = "127.0.0.1";
  ASSERT_TRUE(kit::CookieStorage::shared().setCookie(cookie));

  auto player = VideoPlayer::create();
  player->open(server.baseUrl() + "/video/clip/3002.webm");
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->framesShown() >= 3; }, 20));
  EXPECT_TRUE(near(pixel(player->currentFrame(), 2, 2), ClipMaker::lookFor(3002).ground, 24));
  player->stop();

  const auto requests = server.requestsTo("/video/clip/3002.webm");
  EXPECT_FALSE(requests.empty());
  // Every request for the clip, however many the pipeline made, must carry both headers.
  for (const auto& entry : requests) {
    const auto& headers = entry.at("headers");
    EXPECT_EQ(headers.value("User-Agent", ""), "MirthlyTest/1.0 video");
    EXPECT_EQ(headers.value("Cookie", ""), "visit=***");
  }
  server.stop();
}

TEST(VideoPlayerTypes, PlaysTheTypesItsDecodersCover) {
  const struct {
    const char* type;
    bool playable;
  } cases[] = {
      {"", true},
      {"video/webm", true},
      {"video/webm; codecs=\"vp8, vorbis\"", true},
      {"VIDEO/WEBM", true},
      {"video/mp4", true},
      {"video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"", true},
      {"video/ogg", true},
      {"video/x-flv", false},
      {"application/x-mpegURL", false},
      {"text/html", false},
  };
  // canPlayType accepts an empty type and ignores letter case and codecs parameters. It refuses
  // types outside the decoders' formats.
  for (const auto& c : cases) EXPECT_EQ(VideoPlayer::canPlayType(c.type), c.playable) << c.type;
}

}  // namespace
