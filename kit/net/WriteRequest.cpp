/*
 * Holds a started task and its lifeline's state without ever clearing live, so guarded handlers
 * still run after the handle is gone.
 */
#include "kit/net/WriteRequest.h"

namespace kit {

WriteRequest::WriteRequest(std::shared_ptr<HttpTask> task, ScopedRequest::Lifeline lifeline)
    : task_(std::move(task)), state_(std::move(lifeline.state_)) {}

bool WriteRequest::isActive() const { return state_ && !state_->done; }

}  // namespace kit
