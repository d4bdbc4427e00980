#pragma once
// The main run loop: posted tasks, timers and delayed calls, on a real monotonic clock or on a
// manual clock that tests advance. Everything that touches views runs on it.
//
// Handles (Timer, DelayedCall) are RAII: destroying one cancels it, so nothing fires into a
// destroyed object.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace kit {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds.
  virtual double now() const = 0;
};

class SystemClock final : public Clock {
 public:
  double now() const override;
};

class ManualClock final : public Clock {
 public:
  double now() const override { return now_; }
  void set(double seconds) { now_ = seconds; }

 private:
  double now_ = 1000.0;
};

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

 private:
  RunLoop();
  struct Entry {
    double due;
    double interval;
    std::shared_ptr<std::function<void()>> fire;
  };
  bool drainPosted();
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
};

// A scheduled timer on the main loop. Destroying it invalidates it.
class Timer {
 public:
  // Fires `fire` after `interval` seconds, then every `interval` when `repeats`.
  static std::unique_ptr<Timer> scheduledTimer(double interval, bool repeats,
                                               std::function<void()> fire);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void invalidate();
  bool isValid() const;
  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }

 private:
  Timer(double interval, bool repeats);
  RunLoop::TimerId id_ = 0;
  double interval_;
  bool repeats_;
};

// A call performed once after a delay on the main loop; cancel() or destruction prevents it.
class DelayedCall {
 public:
  DelayedCall() = default;
  DelayedCall(double delay, std::function<void()> call);
  ~DelayedCall();
  DelayedCall(DelayedCall&& other) noexcept;
  DelayedCall& operator=(DelayedCall&& other) noexcept;
  DelayedCall(const DelayedCall&) = delete;
  DelayedCall& operator=(const DelayedCall&) = delete;

  void cancel();
  bool isPending() const;

 private:
  RunLoop::TimerId id_ = 0;
};

}  // namespace kit
