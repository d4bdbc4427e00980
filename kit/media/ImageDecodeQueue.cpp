/*
 * Runs tasks on a pool of threads that starts at the first async: kThreadCount threads take any
 * task, and kSmallThreadCount threads take only small ones. Tasks wait in two deques and are
 * stamped with a rising order number. outstanding_ counts the tasks handed over that have not yet
 * run or been dropped, and waitIdle waits for it to reach zero. stop takes the waiting tasks and
 * the threads out under the lock, then joins the threads and drops the tasks outside the lock.
 */
#include "kit/media/ImageDecodeQueue.h"

#include <optional>
#include <utility>

#include "kit/codec/DecodeStop.h"
#include "kit/codec/ImageFormat.h"
#include "kit/foundation/SharedState.h"

namespace kit {

ImageDecodeQueue::Size ImageDecodeQueue::sizeOf(std::string_view bytes) {
  const std::optional<ImageHeader> header = readImageHeader(bytes);
  // Bytes without a readable header count as small.
  if (!header) return Size::Small;
  // Both bounds must hold: a 1000×1000 picture (1,000,000 ≤ 1,048,576 pixels) is Small in 300 KiB
  // of bytes and Large in 600 KiB.
  const bool small = bytes.size() <= kSmallBytes && header->width * header->height <= kSmallPixels;
  return small ? Size::Small : Size::Large;
}

ImageDecodeQueue& ImageDecodeQueue::shared() {
  static ImageDecodeQueue queue;
  // What an earlier test left waiting is dropped, and what it left running is stopped.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("ImageDecodeQueue", [] {
        queue.stop();
        // stop has emptied threads_, so the next async starts a fresh pool.
        queue.restart();
      });
  return queue;
}

ImageDecodeQueue::~ImageDecodeQueue() { stop(); }

void ImageDecodeQueue::async(std::function<void()> task, Size size) {
  {
    std::lock_guard lock(mutex_);
    if (!stopped_) {
      // Threads are started only when none exist: on first use, or after stop has taken them out.
      if (threads_.empty()) {
        for (int i = 0; i < kThreadCount; ++i) threads_.emplace_back([this] { work(false); });
        for (int i = 0; i < kSmallThreadCount; ++i) threads_.emplace_back([this] { work(true); });
      }
      (size == Size::Small ? small_ : large_).push_back(Task{std::move(task), nextOrder_++});
      ++outstanding_;
      // notify_all because a single woken thread might be a small-only one that cannot take a
      // large task, and that task would then wait with nobody awake.
      ready_.notify_all();
      return;
    }
  }
  task = nullptr;  // dropped outside the lock: what it holds may take a while to go
}

void ImageDecodeQueue::stop() {
  std::deque<Task> dropped;
  std::deque<Task> droppedLarge;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    // Atomic, so decodes already running on the threads see it without taking the lock.
    stopDecodes_ = true;
    dropped.swap(small_);
    droppedLarge.swap(large_);
    // The dropped tasks will never run, so waitIdle stops counting them.
    outstanding_ -= dropped.size() + droppedLarge.size();
    threads.swap(threads_);
  }
  ready_.notify_all();
  // Joined outside the lock, because a worker needs the lock to finish its running task and
  // return.
  for (std::thread& thread : threads) thread.join();
  dropped.clear();
  droppedLarge.clear();
  // The count has fallen, so any waitIdle is woken.
  idle_.notify_all();
}

bool ImageDecodeQueue::isStopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

void ImageDecodeQueue::restart() {
  std::lock_guard lock(mutex_);
  stopped_ = false;
  stopDecodes_ = false;
}

void ImageDecodeQueue::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return outstanding_ == 0; });
}

bool ImageDecodeQueue::takeLocked(bool smallOnly, Task& task) {
  std::deque<Task>* from = nullptr;
  if (!small_.empty()) from = &small_;
  // A thread of any decode takes the one that came first.
  if (!smallOnly && !large_.empty() &&
      (from == nullptr || large_.front().order < from->front().order)) {
    from = &large_;
  }
  if (from == nullptr) return false;
  task = std::move(from->front());
  from->pop_front();
  return true;
}

void ImageDecodeQueue::work(bool smallOnly) {
  // Lets decodes on this thread see the queue's stop flag.
  codec::setDecodeStopFlag(&stopDecodes_);
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      // The task is taken inside the predicate, so a wakeup that finds nothing to take goes back
      // to waiting; stopped_ is checked first, and takeLocked is then never called.
      ready_.wait(lock, [&] { return stopped_ || takeLocked(smallOnly, task); });
      if (stopped_) return;
    }
    task.run();
    // The function and what it captured are released before the count falls, so they are gone by
    // the time waitIdle returns.
    task.run = nullptr;
    {
      std::lock_guard lock(mutex_);
      --outstanding_;
    }
    idle_.notify_all();
  }
}

}  // namespace kit
