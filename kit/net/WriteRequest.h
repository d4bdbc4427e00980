#pragma once
// The handle of a request that changes something on the server: a like, a share count, a
// comment, a report, a sign-in, a registration, an upload, a post. Unlike a ScopedRequest, letting
// go of it neither stops the request nor silences its handlers: the request runs to its end and
// its handlers run then, also when the screen that sent it is gone. So a handler writes stored
// state (defaults, cookies, files) directly and reaches a view only through a weak pointer
// (kit::weakly), which finds a view that is gone and does nothing. Reads stay ScopedRequests.
//
//   kit::ScopedRequest::Lifeline life;
//   auto task = client.POST(url, form, life.guard(onAnswer), life.guard(onFailure));
//   return kit::WriteRequest(std::move(task), std::move(life));
//
//   // in a screen:
//   posting_ = MirthlyRequest("/Pub/PubInfo").setMultipart(parts).sendWrite(
//       [weak = weak_from_this()](const ApiReply& reply) {
//         kit::Toast::show("", reply.info());            // no view of the screen needed
//         if (auto self = weak.lock()) self->posted();    // only while the screen exists
//       });
//
// Main thread only.

#include <memory>

#include "kit/net/HttpTask.h"
#include "kit/net/ScopedRequest.h"

namespace kit {

class WriteRequest {
 public:
  WriteRequest() = default;
  WriteRequest(std::shared_ptr<HttpTask> task, ScopedRequest::Lifeline lifeline);

  // True while the handle holds a request none of whose handlers has run yet.
  bool isActive() const;

 private:
  std::shared_ptr<HttpTask> task_;
  std::shared_ptr<ScopedRequest::Lifeline::State> state_;
};

}  // namespace kit
