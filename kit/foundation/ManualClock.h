#pragma once
// A clock that moves only when told: tests and the headless tour advance it, so timers and
// animations fire at exact, repeatable times.

#include "kit/foundation/Clock.h"

namespace kit {

class ManualClock final : public Clock {
 public:
  double now() const override { return now_; }
  void set(double seconds) { now_ = seconds; }

 private:
  double now_ = 1000.0;
};

}  // namespace kit
