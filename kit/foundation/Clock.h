#pragma once
// A source of monotonic time: the run loop's timers are due on one.

namespace kit {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds.
  virtual double now() const = 0;
};

}  // namespace kit
