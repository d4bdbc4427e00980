// A clip's declared picture size is bounded like a decoded picture's: a WebM of a few kilobytes
// that declares 16,000 x 16,000 (in its track header and in its key frames, or in its key frames
// alone) fails before a frame of that size is made.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "kit/foundation/RunLoop.h"
#include "kit/media/VideoPlayer.h"
#include "kit/testing/TestHome.h"
#include "server/ClipMaker.h"
#include "tests/kit/media/ClipFileTest.h"

namespace {

using kit::VideoPlayer;
using State = VideoPlayer::State;
using mirthly::server::ClipMaker;

// Replaces every `from` in `bytes` by `to` (of the same length); how many there were.
int replaceAll(std::string& bytes, const std::string& from, const std::string& to) {
  int count = 0;
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
    bytes.replace(at, from.size(), to);
    at += to.size();
    ++count;
  }
  return count;
}

// The process's peak resident memory (kB); resetPeak() starts a new peak from what it holds now.
long long statusField(const char* name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name, 0) == 0) return std::stoll(line.substr(std::string(name).size()));
  }
  return -1;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

using VideoFrameBoundTest = kit::testing::ClipFileTest;

TEST_F(VideoFrameBoundTest, AClipDeclaringMoreThanAPicturesPixelsFailsBeforeItsFramesAreMade) {
  ClipMaker::Options options;
  options.width = 256;
  options.height = 256;
  options.seconds = 0.3;
  options.audio = false;
  const std::string made = ClipMaker::make(options).value_or("");
  ASSERT_FALSE(made.empty()) << "the clip maker needs GStreamer's vp8enc and webmmux";

  // 256 x 256 as the track header says it (PixelWidth 0xB0, PixelHeight 0xBA, two bytes each)
  // and as each VP8 key frame does after its start code (14 bits a side, little-endian).
  std::string frames = made;
  EXPECT_GE(replaceAll(frames, std::string("\x9D\x01\x2A\x00\x01\x00\x01", 7),
                       std::string("\x9D\x01\x2A\x80\x3E\x80\x3E", 7)),
            1);
  std::string huge = made;
  EXPECT_EQ(
      replaceAll(huge, std::string("\xB0\x82\x01\x00", 4), std::string("\xB0\x82\x3E\x80", 4)), 1);
  EXPECT_EQ(
      replaceAll(huge, std::string("\xBA\x82\x01\x00", 4), std::string("\xBA\x82\x3E\x80", 4)), 1);
  EXPECT_GE(replaceAll(huge, std::string("\x9D\x01\x2A\x00\x01\x00\x01", 7),
                       std::string("\x9D\x01\x2A\x80\x3E\x80\x3E", 7)),
            1);

  const struct {
    const char* name;
    std::string url;
    bool plays;
  } cases[] = {
      {"256 x 256 as made", file("made.webm", made), true},
      {"declaring 16,000 x 16,000", file("huge.webm", huge), false},
      {"256 x 256 whose key frames declare 16,000 x 16,000", file("frames.webm", frames), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetPeak();
    const long long before = statusField("VmRSS:");
    auto player = VideoPlayer::create();
    player->open(c.url);
    player->play();
    // A main thread busy for a while: the refusal must not wait for it to stop the pipeline.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(waitFor(
        [&] { return player->state() == State::Failed || player->state() == State::Ended; }, 20));
    EXPECT_EQ(player->state(), c.plays ? State::Ended : State::Failed);
    EXPECT_EQ(player->framesShown() > 0, c.plays);
    player.reset();
    // One frame of 16,000 x 16,000 would take 384 MB (I420); a refused clip adds next to nothing.
    EXPECT_LT(statusField("VmHWM:") - before, 64 * 1024) << "kB at the peak";
  }
  EXPECT_TRUE(VideoPlayer::awaitTeardowns(60));
  EXPECT_TRUE(kit::RunLoop::main().runUntil([] { return VideoPlayer::livePipelines() == 0; }, 60));
}

}  // namespace
