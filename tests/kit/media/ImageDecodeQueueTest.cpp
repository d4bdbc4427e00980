// The image loader's decode threads: a small picture is never kept waiting behind large ones;
// at quit, what waits is dropped unrun, what runs is told to stop and is not waited for longer
// than that takes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "TestPictures.h"
#include "kit/codec/DecodeStop.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageDecodeQueue.h"
#include "kit/media/ImageLoader.h"
#include "kit/testing/TestHome.h"

namespace {

using Clock = std::chrono::steady_clock;
using kit::ImageDecodeQueue;

// Large decodes hold every thread that takes them (each waits in the decoder until released);
// small pictures, handed over after them as bytes or found in the disk cache, still decode.
TEST(ImageDecodeQueue, ASmallPictureIsDecodedWhileLargeOnesHoldTheOtherThreads) {
  kit::testing::TestHome home;
  const std::string large = mediatest::makeSolidGif(2048, 2);  // 4 Mi pixels a frame
  const std::string small = mediatest::makeSolidGif(64, 1);
  ASSERT_EQ(ImageDecodeQueue::sizeOf(large), ImageDecodeQueue::Size::Large);
  ASSERT_EQ(ImageDecodeQueue::sizeOf(small), ImageDecodeQueue::Size::Small);
  ASSERT_EQ(ImageDecodeQueue::sizeOf(std::string(600 << 10, 'x')), ImageDecodeQueue::Size::Small)
      << "bytes that are no picture fail at once";
  ASSERT_EQ(ImageDecodeQueue::sizeOf(small + std::string(600 << 10, '\0')),
            ImageDecodeQueue::Size::Large)
      << "many bytes behind a small screen are many frames";

  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::atomic<int> largeRunning{0};
  kit::setImageDecodeObserverForTesting([&](std::string_view bytes) {
    if (bytes != large) return;
    ++largeRunning;
    std::unique_lock lock(mutex);
    released.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
  });
  auto& loader = kit::ImageLoader::shared();
  int largeDone = 0;
  for (int i = 0; i < 2 * ImageDecodeQueue::kThreadCount; ++i) {
    loader.decodeImageData(large, kit::ImageDecoding::Animated,
                           [&](const kit::ImagePtr&, const auto&) { ++largeDone; });
  }
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (largeRunning < ImageDecodeQueue::kThreadCount && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(largeRunning, ImageDecodeQueue::kThreadCount);

  kit::ImageCache::shared().storeImageDataToDisk(small, "http://img.test/thumb.gif");
  kit::ImagePtr fromBytes;
  kit::ImagePtr fromDisk;
  loader.decodeImageData(small, kit::ImageDecoding::Still,
                         [&](const kit::ImagePtr& image, const auto&) { fromBytes = image; });
  loader.queryDiskCache("http://img.test/thumb.gif", kit::ImageDecoding::Animated,
                        [&](const kit::ImagePtr& image, const auto&) { fromDisk = image; });
  EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return fromBytes && fromDisk; }, 30));
  EXPECT_EQ(largeDone, 0) << "every large decode was still held";
  EXPECT_EQ(largeRunning, ImageDecodeQueue::kThreadCount);

  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  EXPECT_TRUE(kit::RunLoop::main().runUntil(
      [&] { return largeDone == 2 * ImageDecodeQueue::kThreadCount; }, 60));
  kit::setImageDecodeObserverForTesting({});
}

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
