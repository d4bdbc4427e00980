#pragma once
// The image loader's threads: every picture a screen shows from the network or the disk cache is
// decoded here, never on the main thread. A fixed pool, so that decodes of large pictures do not
// hold up the app's other background work: kThreadCount threads take any decode in the order
// they came, and kSmallThreadCount more take only small ones, so a thumbnail never waits behind
// large decodes (a few big animated GIFs can keep every other thread busy for seconds).
//
// When the app quits (stop()), decodes still waiting are dropped without being run, and those
// under way are told to stop (kit/codec/DecodeStop.h) and end at their next row or scan; stop()
// returns once the threads have ended, which is as long as that takes.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace kit {

class ImageDecodeQueue {
 public:
  static constexpr int kThreadCount = 4;
  static constexpr int kSmallThreadCount = 1;
  // A small decode: a picture whose header declares at most kSmallPixels, in at most
  // kSmallBytes (the bytes bound the frames of an animation, whose screen may be small).
  static constexpr long long kSmallPixels = 1LL << 20;
  static constexpr std::size_t kSmallBytes = std::size_t{512} << 10;
  enum class Size { Small, Large };
  // What decoding `bytes` is; anything that is no picture is Small (it fails at its header).
  static Size sizeOf(std::string_view bytes);

  static ImageDecodeQueue& shared();
  ImageDecodeQueue() = default;
  ~ImageDecodeQueue();
  ImageDecodeQueue(const ImageDecodeQueue&) = delete;
  ImageDecodeQueue& operator=(const ImageDecodeQueue&) = delete;

  // Runs `task` on one of the threads (started on first use). After stop() the task is dropped
  // at once, unrun.
  void async(std::function<void()> task, Size size = Size::Large);
  // Drops the tasks still waiting (on the calling thread, so what they hold goes there: call it
  // on the main thread), stops the decodes under way and waits for the threads to end.
  void stop();
  bool isStopped() const;
  // Takes tasks again after stop() (tests; the app never comes back from quitting).
  void restart();
  // Waits until every task handed over so far has run or been dropped.
  void waitIdle();

 private:
  struct Task {
    std::function<void()> run;
    std::uint64_t order = 0;
  };
  void work(bool smallOnly);
  // The next task for a thread, under the lock; false when there is none it may take.
  bool takeLocked(bool smallOnly, Task& task);

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable idle_;
  std::deque<Task> small_;
  std::deque<Task> large_;
  std::uint64_t nextOrder_ = 0;
  std::vector<std::thread> threads_;
  size_t outstanding_ = 0;
  bool stopped_ = false;
  // Read by the decoders on the threads while they run.
  std::atomic<bool> stopDecodes_{false};
};

}  // namespace kit
