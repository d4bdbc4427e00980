/*
 * Ties a request's handlers to this object through shared state. Destruction, move-assignment and
 * cancel() clear its live flag and cancel an unfinished task. detach() only lets both go.
 */
#include "kit/net/ScopedRequest.h"

namespace kit {

ScopedRequest::ScopedRequest(std::shared_ptr<HttpTask> task, Lifeline lifeline)
    : task_(std::move(task)), state_(std::move(lifeline.state_)) {}

ScopedRequest::~ScopedRequest() { cancel(); }

ScopedRequest::ScopedRequest(ScopedRequest&& other) noexcept
    : task_(std::move(other.task_)), state_(std::move(other.state_)) {}

ScopedRequest& ScopedRequest::operator=(ScopedRequest&& other) noexcept {
  if (this != &other) {
    // The request held before is cancelled when another is moved in, so it is not left running.
    cancel();
    task_ = std::move(other.task_);
    state_ = std::move(other.state_);
  }
  return *this;
}

void ScopedRequest::cancel() {
  // Silenced first: the transport still hands a cancelled request's completion to the main loop.
  if (state_) state_->live = false;
  if (task_ && !task_->isFinished()) task_->cancel();
  task_.reset();
  state_.reset();
}

void ScopedRequest::detach() {
  task_.reset();
  state_.reset();
}

// A detached, cancelled or moved-from request has no state and counts as inactive.
bool ScopedRequest::isActive() const { return state_ && !state_->done; }

}  // namespace kit
