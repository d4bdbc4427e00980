// The image loader's decode threads at quit: what waits is dropped unrun, what runs is told to
// stop and is not waited for longer than that takes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "TestPictures.h"
#include "kit/codec/DecodeStop.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageDecodeQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(ImageDecodeQueue, QuittingDropsWaitingDecodesAndStopsRunningOnes) {
  kit::ImageDecodeQueue queue;
  // Four decodes under way, each running until its thread is told to stop (or for a minute).
  std::atomic<int> started{0}, stoppedEarly{0};
  for (int i = 0; i < kit::ImageDecodeQueue::kThreadCount; ++i) {
    queue.async([&] {
      ++started;
      const auto end = Clock::now() + std::chrono::seconds(60);
      while (!kit::codec::decodeStopped() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (kit::codec::decodeStopped()) ++stoppedEarly;
    });
  }
  // Twenty more wait behind them: real decodes of a GIF, which record that they ran.
  const std::string gif = mediatest::makeSolidGif(64, 4);
  std::atomic<int> ran{0};
  auto held = std::make_shared<int>(0);
  for (int i = 0; i < 20; ++i) {
    queue.async([&ran, &gif, held] {
      ++ran;
      (void)kit::animatedGIFWithData(gif);
    });
  }
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (started < kit::ImageDecodeQueue::kThreadCount && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(started, kit::ImageDecodeQueue::kThreadCount);

  const auto quit = Clock::now();
  queue.stop();
  EXPECT_LT(Clock::now() - quit, std::chrono::seconds(5));
  EXPECT_EQ(stoppedEarly, kit::ImageDecodeQueue::kThreadCount);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(held.use_count(), 1) << "the dropped decodes are released";

  // After the quit a new decode is dropped at once, unrun.
  queue.async([&ran, held] { ++ran; });
  EXPECT_EQ(held.use_count(), 1);
  queue.waitIdle();
  EXPECT_EQ(ran, 0);

  // Taken up again (as a test's next case is), decodes run and are not told to stop.
  queue.restart();
  std::atomic<bool> stopSeen{true};
  queue.async([&] {
    ++ran;
    stopSeen = kit::codec::decodeStopped();
  });
  queue.waitIdle();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(stopSeen);
}

}  // namespace
