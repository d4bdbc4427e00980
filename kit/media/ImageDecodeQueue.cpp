#include "kit/media/ImageDecodeQueue.h"

#include <utility>

#include "kit/codec/DecodeStop.h"
#include "kit/foundation/SharedState.h"

namespace kit {

ImageDecodeQueue& ImageDecodeQueue::shared() {
  static ImageDecodeQueue queue;
  // What an earlier test left waiting is dropped, and what it left running is stopped.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("ImageDecodeQueue", [] {
        queue.stop();
        queue.restart();
      });
  return queue;
}

ImageDecodeQueue::~ImageDecodeQueue() { stop(); }

void ImageDecodeQueue::async(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopped_) {
      if (threads_.empty()) {
        for (int i = 0; i < kThreadCount; ++i) threads_.emplace_back([this] { work(); });
      }
      tasks_.push_back(std::move(task));
      ++outstanding_;
      ready_.notify_one();
      return;
    }
  }
  task = nullptr;  // dropped outside the lock: what it holds may take a while to go
}

void ImageDecodeQueue::stop() {
  std::deque<std::function<void()>> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    stopDecodes_ = true;
    dropped.swap(tasks_);
    outstanding_ -= dropped.size();
    threads.swap(threads_);
  }
  ready_.notify_all();
  for (std::thread& thread : threads) thread.join();
  dropped.clear();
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

void ImageDecodeQueue::work() {
  codec::setDecodeStopFlag(&stopDecodes_);
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopped_ || !tasks_.empty(); });
      if (stopped_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    task = nullptr;
    {
      std::lock_guard lock(mutex_);
      --outstanding_;
    }
    idle_.notify_all();
  }
}

}  // namespace kit
