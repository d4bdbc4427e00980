#pragma once
// The threads that serve the demo server's connections. A connection holds its thread while the
// client is slow or while a test's delay fault holds the answer, so the pool grows when every
// thread is busy, up to kMaxThreads (or fewer, as asked): slow clients never stall the others, and
// a control command is answered at once even while delayed requests wait. Threads beyond the first
// kMinThreads end after a while without work.
//
// Beyond kMaxThreads a connection waits for a thread. So that a crowd of slow clients holding
// every thread cannot stall the others for good, the pool reports it while connections wait
// with every thread busy (every kStallCheck), and its owner frees threads by closing idle
// connections.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mirthly::server {

class WorkerPool {
 public:
  static constexpr size_t kMinThreads = 8;
  static constexpr size_t kMaxThreads = 512;
  static constexpr std::chrono::milliseconds kStallCheck{100};

  // At most `maxThreads` threads; `stalled` gets the number of waiting jobs, on the pool's own
  // watching thread.
  explicit WorkerPool(size_t maxThreads = kMaxThreads,
                      std::function<void(size_t waiting)> stalled = {});
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> job);
  // Runs the jobs already queued, then joins every thread. Later jobs are dropped.
  void shutdown();

  size_t threadCount() const;

 private:
  void startThread();  // with mutex_ held
  void work();
  void watch();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable watchWake_;
  const size_t maxThreads_;
  std::function<void(size_t)> stalled_;
  std::thread watcher_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> ended_;
  size_t idle_ = 0;
  size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace mirthly::server
