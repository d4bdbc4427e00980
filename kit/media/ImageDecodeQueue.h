#pragma once
// The image loader's threads: every picture a screen shows from the network or the disk cache is
// decoded here, never on the main thread. A fixed pool of four threads, so that decodes of
// large pictures do not hold up the app's other background work.
//
// When the app quits (stop()), decodes still waiting are dropped without being run, and those
// under way are told to stop (kit/codec/DecodeStop.h) and end at their next row or scan; stop()
// returns once the threads have ended, which is as long as that takes.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

class ImageDecodeQueue {
 public:
  static constexpr int kThreadCount = 4;

  static ImageDecodeQueue& shared();
  ImageDecodeQueue() = default;
  ~ImageDecodeQueue();
  ImageDecodeQueue(const ImageDecodeQueue&) = delete;
  ImageDecodeQueue& operator=(const ImageDecodeQueue&) = delete;

  // Runs `task` on one of the threads (started on first use). After stop() the task is dropped
  // at once, unrun.
  void async(std::function<void()> task);
  // Drops the tasks still waiting (on the calling thread, so what they hold goes there: call it
  // on the main thread), stops the decodes under way and waits for the threads to end.
  void stop();
  bool isStopped() const;
  // Takes tasks again after stop() (tests; the app never comes back from quitting).
  void restart();
  // Waits until every task handed over so far has run or been dropped.
  void waitIdle();

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  size_t outstanding_ = 0;
  bool stopped_ = false;
  // Read by the decoders on the threads while they run.
  std::atomic<bool> stopDecodes_{false};
};

}  // namespace kit
