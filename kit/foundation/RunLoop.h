#pragma once
// The main run loop: posted tasks, timers and delayed calls, on a real monotonic clock or on a
// manual clock that tests advance. Everything that touches views runs on it.
//
// Handles (kit::Timer, kit::DelayedCall) are RAII: destroying one cancels it, so nothing fires
// into a destroyed object. The loop never runs or destroys a closure while it holds its own lock:
// a closure may own the last reference to an object whose handles then come back to the loop.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/foundation/Clock.h"
#include "kit/foundation/ManualClock.h"

namespace kit {

class RunLoop {
 public:
  using TimerId = std::uint64_t;

  // The loop of the main thread: the thread that first calls main() is the main thread.
  static RunLoop& main();
  static bool isMainThread();

  // Switches to a fresh manual clock (tests) and drops every pending task and timer.
  ManualClock& useManualClock();
  // Switches back to the system clock and drops every pending task and timer.
  void useSystemClock();
  bool hasManualClock() const;
  double now() const;

  // Thread-safe: runs `task` on the loop at its next turn.
  void post(std::function<void()> task);

  // Low-level timers (prefer Timer / DelayedCall). interval 0 means one-shot.
  TimerId addTimer(double delay, double interval, std::function<void()> fire);
  void removeTimer(TimerId id);
  bool hasTimer(TimerId id) const;

  // Runs posted tasks and due timers once; returns whether anything ran.
  bool runOnce();
  // Manual clock only: moves time forward by `seconds`, firing due timers in time order (timers
  // scheduled by a firing timer included, when due within the span) and draining posted tasks.
  void advance(double seconds);
  // Turns the loop until `done()` is true or `timeoutSeconds` of real time pass; returns done().
  // Waits for work posted from other threads; with a manual clock, timers fire only on advance().
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
  // Turns the loop until stop() (the desktop shell's main loop).
  void run();
  void stop();
  // Wakes a loop that waits in runUntil()/run() (called by post()).
  void wake();

  size_t pendingTaskCount() const;
  // The clock time the earliest timer is due (infinity when none).
  double nextTimerDue() const;
  // Called (from any thread) whenever a task is posted, a timer added or wake() called, so a loop
  // that sleeps elsewhere (the desktop shell waiting for window events) turns again.
  void setWakeHandler(std::function<void()> handler);

 private:
  RunLoop();
  struct Entry {
    double due;
    double interval;
    std::shared_ptr<std::function<void()>> fire;
  };
  bool drainPosted();
  // Drops every posted task and timer, destroying them outside the lock.
  void dropPending();
  bool fireDueTimers(double until);
  double nextDue() const;

  mutable std::mutex mutex_;
  std::condition_variable wakeup_;
  std::deque<std::function<void()>> posted_;
  std::map<TimerId, Entry> timers_;
  TimerId nextId_ = 1;
  std::unique_ptr<Clock> clock_;
  ManualClock* manual_ = nullptr;
  bool stopped_ = false;
  std::shared_ptr<const std::function<void()>> wakeHandler_;
  void callWakeHandler();
};

}  // namespace kit
