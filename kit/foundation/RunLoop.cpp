#include "kit/foundation/RunLoop.h"

#include <atomic>
#include <limits>

#include "kit/foundation/SharedState.h"
#include "kit/foundation/SystemClock.h"

namespace kit {

namespace {
std::atomic<std::thread::id> gMainThread{};
}

RunLoop::RunLoop() : clock_(std::make_unique<SystemClock>()) {}

RunLoop& RunLoop::main() {
  static RunLoop* loop = [] {
    gMainThread = std::this_thread::get_id();
    return new RunLoop();  // never destroyed: background threads may post until exit
  }();
  // Back on the system clock with nothing pending.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("RunLoop::main", [] { loop->useSystemClock(); });
  return *loop;
}

bool RunLoop::isMainThread() {
  main();
  return std::this_thread::get_id() == gMainThread.load();
}

ManualClock& RunLoop::useManualClock() {
  ManualClock* manual = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto made = std::make_unique<ManualClock>();
    manual = made.get();
    manual_ = manual;
    clock_ = std::move(made);
    stopped_ = false;
  }
  dropPending();
  return *manual;
}

void RunLoop::useSystemClock() {
  {
    std::lock_guard lock(mutex_);
    clock_ = std::make_unique<SystemClock>();
    manual_ = nullptr;
    stopped_ = false;
  }
  dropPending();
}

// The closures are destroyed with the lock released: one may hold the last reference to an
// object whose timers (Timer, DelayedCall) then cancel themselves through this loop, or post
// again. What they post or schedule while going is dropped in turn.
void RunLoop::dropPending() {
  for (;;) {
    std::deque<std::function<void()>> tasks;
    std::map<TimerId, Entry> timers;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty() && timers_.empty()) return;
      tasks.swap(posted_);
      timers.swap(timers_);
    }
  }
}

bool RunLoop::hasManualClock() const {
  std::lock_guard lock(mutex_);
  return manual_ != nullptr;
}

double RunLoop::now() const {
  std::lock_guard lock(mutex_);
  return clock_->now();
}

void RunLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  wakeup_.notify_all();
  callWakeHandler();
}

void RunLoop::wake() {
  wakeup_.notify_all();
  callWakeHandler();
}

void RunLoop::setWakeHandler(std::function<void()> handler) {
  std::shared_ptr<const std::function<void()>> previous =
      handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
  std::lock_guard lock(mutex_);
  // The handler replaced goes with `previous`, after the lock is released.
  wakeHandler_.swap(previous);
}

void RunLoop::callWakeHandler() {
  std::shared_ptr<const std::function<void()>> handler;
  {
    std::lock_guard lock(mutex_);
    handler = wakeHandler_;
  }
  if (handler) (*handler)();
}

double RunLoop::nextTimerDue() const {
  std::lock_guard lock(mutex_);
  return nextDue();
}

RunLoop::TimerId RunLoop::addTimer(double delay, double interval, std::function<void()> fire) {
  TimerId id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    // A repeating timer with a zero interval would spin the loop; treat it as one-shot.
    timers_.emplace(id, Entry{clock_->now() + std::max(0.0, delay), std::max(0.0, interval),
                              std::make_shared<std::function<void()>>(std::move(fire))});
  }
  wakeup_.notify_all();
  callWakeHandler();
  return id;
}

void RunLoop::removeTimer(TimerId id) {
  // Destroyed after the lock is released (see dropPending).
  std::map<TimerId, Entry>::node_type removed;
  {
    std::lock_guard lock(mutex_);
    removed = timers_.extract(id);
  }
}

bool RunLoop::hasTimer(TimerId id) const {
  std::lock_guard lock(mutex_);
  return timers_.count(id) != 0;
}

size_t RunLoop::pendingTaskCount() const {
  std::lock_guard lock(mutex_);
  return posted_.size();
}

bool RunLoop::drainPosted() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(posted_);
  }
  for (auto& task : batch) {
    if (task) task();
  }
  return !batch.empty();
}

// Fires the earliest timer due at or before `until`, one at a time, so that a timer scheduled
// or cancelled by another is honoured. Returns whether any fired.
bool RunLoop::fireDueTimers(double until) {
  bool fired = false;
  for (;;) {
    std::shared_ptr<std::function<void()>> fire;
    {
      std::lock_guard lock(mutex_);
      auto earliest = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due <= until &&
            (earliest == timers_.end() || it->second.due < earliest->second.due)) {
          earliest = it;
        }
      }
      if (earliest == timers_.end()) break;
      if (manual_ && earliest->second.due > manual_->now()) manual_->set(earliest->second.due);
      fire = earliest->second.fire;
      if (earliest->second.interval > 0) {
        earliest->second.due += earliest->second.interval;
        // A real clock that fell behind skips the missed fires instead of bursting them.
        if (!manual_ && earliest->second.due <= until) {
          earliest->second.due = until + earliest->second.interval;
        }
      } else {
        timers_.erase(earliest);
      }
    }
    (*fire)();
    fired = true;
    drainPosted();
  }
  return fired;
}

double RunLoop::nextDue() const {
  double next = std::numeric_limits<double>::infinity();
  for (const auto& [id, entry] : timers_) next = std::min(next, entry.due);
  return next;
}

bool RunLoop::runOnce() {
  bool ran = drainPosted();
  ran = fireDueTimers(now()) || ran;
  return ran;
}

void RunLoop::advance(double seconds) {
  double target;
  {
    std::lock_guard lock(mutex_);
    if (!manual_) return;
    target = manual_->now() + std::max(0.0, seconds);
  }
  drainPosted();
  fireDueTimers(target);
  {
    std::lock_guard lock(mutex_);
    if (manual_ && manual_->now() < target) manual_->set(target);
  }
  drainPosted();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  using namespace std::chrono;
  const auto deadline =
      steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds));
  while (!done()) {
    if (runOnce()) continue;
    std::unique_lock lock(mutex_);
    if (!posted_.empty()) continue;
    auto wakeAt = deadline;
    if (!manual_) {
      double next = nextDue();
      if (next != std::numeric_limits<double>::infinity()) {
        auto untilTimer = duration_cast<steady_clock::duration>(
            duration<double>(std::max(0.0, next - clock_->now())));
        wakeAt = std::min(wakeAt, steady_clock::now() + untilTimer);
      }
    }
    if (steady_clock::now() >= deadline) break;
    wakeup_.wait_until(lock, wakeAt);
  }
  return done();
}

void RunLoop::run() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = false;
  }
  runUntil(
      [this] {
        std::lock_guard lock(mutex_);
        return stopped_;
      },
      std::numeric_limits<double>::max() / 4);
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wakeup_.notify_all();
}

}  // namespace kit
