#pragma once
// The handle of a running request. Dropping it does not stop the request (the transport keeps
// it until it completes); cancel() does.

namespace kit {

class HttpTask {
 public:
  virtual ~HttpTask() = default;
  // Stops the request. Its completion still runs, once, on the main run loop with
  // URLError::Cancelled, unless it had already completed; never from inside cancel(). No
  // progress report starts after cancel() returns. Call from the main thread.
  virtual void cancel() = 0;
  // True once the completion has been handed to the main run loop.
  virtual bool isFinished() const = 0;
};

}  // namespace kit
