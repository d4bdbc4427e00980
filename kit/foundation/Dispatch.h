#pragma once
// Two kinds of queue: the main queue (the main run loop), for everything that touches views, and a
// small global pool of background threads for the work that must not hold it up.

#include <functional>

namespace kit::dispatch {

class MainQueue {
 public:
  // Thread-safe: runs `task` on the main loop.
  void async(std::function<void()> task);
  // Runs `task` on the main loop after `seconds` (run-loop clock). Not cancellable: use
  // kit::DelayedCall where the call must be cancelled.
  void after(double seconds, std::function<void()> task);
  // From a background thread: runs `task` on the main loop and waits for it. On the main thread
  // it runs `task` at once.
  void sync(const std::function<void()>& task);
};

class GlobalQueue {
 public:
  void async(std::function<void()> task);
  // Waits until every task handed to the pool so far has finished (tests, shutdown).
  void waitIdle();
};

MainQueue& main();
GlobalQueue& global();

// Runs `task` on a new detached thread.
void detachNewThread(std::function<void()> task);

}  // namespace kit::dispatch
