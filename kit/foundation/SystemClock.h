#pragma once
// The real monotonic clock (std::chrono::steady_clock), in seconds.

#include "kit/foundation/Clock.h"

namespace kit {

class SystemClock final : public Clock {
 public:
  double now() const override;
};

}  // namespace kit
