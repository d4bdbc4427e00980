/*
 * Wraps a main-loop timer id: scheduling registers it with the loop, and invalidation or
 * destruction removes it once and zeroes the id.
 */
#include "kit/foundation/Timer.h"

namespace kit {

Timer::Timer(double interval, bool repeats) : interval_(interval), repeats_(repeats) {}

std::unique_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats,
                                             std::function<void()> fire) {
  std::unique_ptr<Timer> timer(new Timer(interval, repeats));
  // A zero interval tells the loop to fire only once.
  timer->id_ = RunLoop::main().addTimer(interval, repeats ? interval : 0.0, std::move(fire));
  return timer;
}

Timer::~Timer() { invalidate(); }

void Timer::invalidate() {
  if (id_ != 0) {
    RunLoop::main().removeTimer(id_);
    id_ = 0;
  }
}

// The loop is asked as well, since it may no longer hold an id that is still set here.
bool Timer::isValid() const { return id_ != 0 && RunLoop::main().hasTimer(id_); }

}  // namespace kit
