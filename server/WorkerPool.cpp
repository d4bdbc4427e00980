/*
 * Runs queued jobs on a pool of threads that grows on demand and shrinks back to kMinThreads.
 * enqueue starts a thread when queued jobs outnumber idle threads and the cap allows it. Each
 * worker waits on wake_, takes jobs in order and runs them with the mutex released. A worker above
 * the minimum that times out records its id in ended_, and the next startThread joins it. The
 * optional watcher thread reports jobs left waiting while every allowed thread is running.
 */
#include "server/WorkerPool.h"

#include <chrono>
#include <utility>

namespace mirthly::server {

namespace {

// How long a thread beyond the first few waits for work before it ends.
constexpr auto kIdleEnd = std::chrono::seconds(30);

}  // namespace

// A cap below kMinThreads is raised to it. startThread needs the mutex, hence the lock.
WorkerPool::WorkerPool(size_t maxThreads, std::function<void(size_t waiting)> stalled)
    : maxThreads_(maxThreads < kMinThreads ? kMinThreads : maxThreads),
      stalled_(std::move(stalled)) {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < kMinThreads; ++i) startThread();
  if (stalled_) watcher_ = std::thread([this] { watch(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::startThread() {
  // Threads that ended for want of work hold the mutex no more: joining them here is quick.
  for (const std::thread::id id : ended_) {
    for (auto it = threads_.begin(); it != threads_.end(); ++it) {
      if (it->get_id() == id) {
        it->join();
        threads_.erase(it);
        break;
      }
    }
  }
  ended_.clear();
  // running_ grows before the thread exists, so enqueue's cap check already counts it.
  ++running_;
  threads_.emplace_back([this] { work(); });
}

void WorkerPool::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // After shutdown begins, new jobs are dropped without notice.
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    // With 2 idle threads and 3 queued jobs one more thread starts, unless running_ has reached
    // the cap.
    if (idle_ < jobs_.size() && running_ < maxThreads_) startThread();
  }
  wake_.notify_one();
}

void WorkerPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watchWake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  // Threads that ended on their own are joined here too; none is started once stopping.
  {
    std::lock_guard lock(mutex_);
    // The threads are taken under the lock but joined outside it, because workers need the mutex
    // to drain the queue and end.
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

size_t WorkerPool::threadCount() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void WorkerPool::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    watchWake_.wait_for(lock, kStallCheck, [this] { return stopping_; });
    // Only jobs beyond the idle threads count as waiting. A report is made only when the pool
    // cannot grow.
    const size_t waiting = jobs_.size() > idle_ ? jobs_.size() - idle_ : 0;
    if (stopping_ || waiting == 0 || running_ < maxThreads_) continue;
    // The callback runs unlocked so it can call back into the pool without deadlock.
    lock.unlock();
    stalled_(waiting);
    lock.lock();
  }
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // idle_ counts the waiting threads so enqueue can judge whether a new one is needed.
    ++idle_;
    const bool woken =
        wake_.wait_for(lock, kIdleEnd, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) {
      // An empty queue after a wake means another thread took the job; the thread waits again. A
      // thread ends on a timeout only while it is above the minimum, or once stopping with no jobs
      // left.
      if (stopping_ || (!woken && running_ > kMinThreads)) {
        --running_;
        if (!stopping_) ended_.push_back(std::this_thread::get_id());
        return;
      }
      continue;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace mirthly::server
