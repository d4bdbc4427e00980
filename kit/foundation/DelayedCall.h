#pragma once

#include <functional>

#include "kit/foundation/RunLoop.h"

namespace kit {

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
