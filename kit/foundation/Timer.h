#pragma once

#include <functional>
#include <memory>

#include "kit/foundation/RunLoop.h"

namespace kit {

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

}  // namespace kit
