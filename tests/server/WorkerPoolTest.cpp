// The threads that serve connections: a new connection never waits behind busy ones while the
// pool may grow, and once it may not, the pool tells how many wait.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "server/WorkerPool.h"

namespace mirthly::server {
namespace {

// Jobs that each hold their thread until told to end.
class HeldJobs {
 public:
  std::function<void()> job() {
    return [this] {
      std::unique_lock lock(mutex_);
      ++running_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    };
  }
  // Waits until `count` jobs run at once; the bound is only a safety net.
  bool waitForRunning(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return running_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t running_ = 0;
  bool released_ = false;
};

TEST(WorkerPoolTest, EveryJobGetsAThreadWhileEarlierOnesAreStillBusy) {
  // Far more jobs than the threads the pool starts with, none ending until all have run.
  constexpr size_t kJobs = WorkerPool::kMinThreads * 4;
  HeldJobs jobs;
  WorkerPool pool(kJobs);
  for (size_t i = 0; i < kJobs; ++i) pool.enqueue(jobs.job());
  EXPECT_TRUE(jobs.waitForRunning(kJobs)) << "a job waited behind busy ones";
  EXPECT_EQ(pool.threadCount(), kJobs);
  jobs.release();
  pool.shutdown();
}

TEST(WorkerPoolTest, TellsHowManyJobsWaitOnceEveryThreadIsBusy) {
  std::mutex mutex;
  std::condition_variable told;
  size_t lastWaiting = 0;
  HeldJobs jobs;
  WorkerPool pool(WorkerPool::kMinThreads, [&](size_t waiting) {
    std::lock_guard lock(mutex);
    lastWaiting = waiting;
    told.notify_all();
  });
  for (size_t i = 0; i < WorkerPool::kMinThreads + 3; ++i) pool.enqueue(jobs.job());
  ASSERT_TRUE(jobs.waitForRunning(WorkerPool::kMinThreads));
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(told.wait_for(lock, std::chrono::seconds(60), [&] { return lastWaiting == 3; }))
        << "last told " << lastWaiting;
  }
  jobs.release();
  pool.shutdown();
}

}  // namespace
}  // namespace mirthly::server
