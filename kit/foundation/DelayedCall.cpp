/*
 * Runs a callback once on the main run loop after a delay, and cancels it when cancel() is called,
 * the object is destroyed or another call is move-assigned over it. A zero id_ means no timer is
 * held.
 */
#include "kit/foundation/DelayedCall.h"

namespace kit {

DelayedCall::DelayedCall(double delay, std::function<void()> call)
    : id_(RunLoop::main().addTimer(delay, 0.0, std::move(call))) {}

DelayedCall::~DelayedCall() { cancel(); }

DelayedCall::DelayedCall(DelayedCall&& other) noexcept : id_(other.id_) { other.id_ = 0; }

DelayedCall& DelayedCall::operator=(DelayedCall&& other) noexcept {
  if (this != &other) {
    cancel();
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void DelayedCall::cancel() {
  if (id_ != 0) {
    RunLoop::main().removeTimer(id_);
    id_ = 0;
  }
}

// id_ stays nonzero after the timer fires, so the run loop is asked whether it still holds the
// timer.
bool DelayedCall::isPending() const { return id_ != 0 && RunLoop::main().hasTimer(id_); }

}  // namespace kit
