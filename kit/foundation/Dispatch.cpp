/*
 * Hands work to one of two queues. The main queue posts tasks or one-shot timers to the main run
 * loop. The global queue gives tasks to a pool of four worker threads, which starts on the first
 * task. The pool is a function-local static. A task counts as outstanding from the moment it is
 * queued until it has finished running, and waitIdle() waits on that count.
 */
#include "kit/foundation/Dispatch.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"

namespace kit::dispatch {

void MainQueue::async(std::function<void()> task) { RunLoop::main().post(std::move(task)); }

void MainQueue::after(double seconds, std::function<void()> task) {
  RunLoop::main().addTimer(seconds, 0.0, std::move(task));
}

void MainQueue::sync(const std::function<void()>& task) {
  // Posting and waiting from the main thread would block the loop that has to run the task, so the
  // task runs at once.
  if (RunLoop::isMainThread()) {
    task();
    return;
  }
  std::promise<void> finished;
  auto done = finished.get_future();
  // The task and the promise are captured by reference. They stay alive because this thread blocks
  // on done.wait() until the closure has set the value.
  RunLoop::main().post([&task, &finished] {
    task();
    finished.set_value();
  });
  done.wait();
}

namespace {

// A small fixed pool. Threads start on first use and are joined at exit.
class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void async(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      // The check runs under the lock, so start() runs only once even when the first tasks come
      // from several threads.
      if (threads_.empty()) start();
      tasks_.push_back(std::move(task));
      // The count drops only after the task has run, so waitIdle() cannot return while a worker is
      // still running a task.
      ++outstanding_;
    }
    ready_.notify_one();
  }

  void waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return outstanding_ == 0; });
  }

 private:
  void start() {
    for (int i = 0; i < 4; ++i) threads_.emplace_back([this] { work(); });
  }

  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // A worker returns only when the queue is empty. After stopping_ is set, the workers
        // finish the tasks still queued before the destructor's joins complete.
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      // The task runs without the lock, so other workers and callers of async() are not held up by
      // it.
      task();
      {
        std::lock_guard lock(mutex_);
        --outstanding_;
      }
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  size_t outstanding_ = 0;
  bool stopping_ = false;
};

Pool& pool() {
  static Pool instance;
  return instance;
}

}  // namespace

void GlobalQueue::async(std::function<void()> task) { pool().async(std::move(task)); }

void GlobalQueue::waitIdle() { pool().waitIdle(); }

MainQueue& main() {
  static MainQueue queue;
  return queue;
}

GlobalQueue& global() {
  static GlobalQueue queue;
  return queue;
}

void detachNewThread(std::function<void()> task) { std::thread(std::move(task)).detach(); }

}  // namespace kit::dispatch
