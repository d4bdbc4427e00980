#pragma once
// A request that dies with its owner. A screen keeps the handle (or puts it in a RequestBag);
// when the handle goes, the request is cancelled and neither of its handlers runs afterwards,
// not even with URLError::Cancelled, so no completion ever reaches a screen that is gone.
//
//   class DetailScreen {
//     kit::ScopedRequest load_;
//     void reload() {
//       load_ = MirthlyRequest("/Video/Detail").setForm(...).send(...);  // cancels the old one
//     }
//   };
//
// A sender makes the handle from the task it started and a Lifeline whose guard() wrapped every
// handler it gave the transport (the handle counts the request as done once one of them ran):
//
//   kit::ScopedRequest::Lifeline life;
//   auto task = client.POST(url, form, life.guard(onAnswer), life.guard(onFailure));
//   return kit::ScopedRequest(std::move(task), std::move(life));
//
// A request meant to outlive everything that started it (an app-wide check at launch) is let go
// with detach(). A request that changes something on the server is a kit::WriteRequest instead:
// it runs to its end whoever goes. Main thread only.

#include <atomic>
#include <memory>
#include <utility>

#include "kit/net/HttpTask.h"

namespace kit {

class WriteRequest;

class [[nodiscard]] ScopedRequest {
 public:
  // Handlers wrapped by guard() run only while no ScopedRequest made with this lifeline has
  // cancelled it.
  class Lifeline {
   public:
    Lifeline() : state_(std::make_shared<State>()) {}

    template <typename F>
    auto guard(F f) const {
      return [state = state_, f = std::move(f)](auto&&... args) mutable {
        if (!state->live.load()) return;
        state->done = true;
        f(std::forward<decltype(args)>(args)...);
      };
    }

   private:
    friend class ScopedRequest;
    friend class WriteRequest;
    struct State {
      std::atomic<bool> live{true};
      std::atomic<bool> done{false};
    };
    std::shared_ptr<State> state_;
  };

  ScopedRequest() = default;
  ScopedRequest(std::shared_ptr<HttpTask> task, Lifeline lifeline);
  ~ScopedRequest();
  ScopedRequest(ScopedRequest&& other) noexcept;
  // Cancels the request this handle held before taking the other's.
  ScopedRequest& operator=(ScopedRequest&& other) noexcept;
  ScopedRequest(const ScopedRequest&) = delete;
  ScopedRequest& operator=(const ScopedRequest&) = delete;

  // Stops the request and silences its handlers. Nothing happens when it has already completed.
  void cancel();
  // Lets the request run to its end on its own; the handle is empty afterwards.
  void detach();
  // True while the handle holds a request none of whose handlers has run yet.
  bool isActive() const;

 private:
  std::shared_ptr<HttpTask> task_;
  std::shared_ptr<Lifeline::State> state_;
};

}  // namespace kit
