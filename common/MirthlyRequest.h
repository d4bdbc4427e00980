#pragma once
// The one way every screen talks to the content server: a new HTTP client per request, the
// "User-Agent" header with a fresh ClientUserAgent, a form-encoded (or multipart) POST to the API
// host's base address followed by the path, the shared cookies, a JSON answer (also when labelled
// text/html), completion on the main run loop.
//
//   load_ = MirthlyRequest("/video").setForm({{"notinids", ids}})
//       .setTimeout(MirthlyRequest::kListTimeout)        // list and detail loads only
//       .send([](const ApiReply& reply) { if (reply.isSuccess()) ... },
//             [](const kit::HttpError& error) { NetworkErrorTips::textForCode(error.code) ... });
//
// send() returns the request's kit::ScopedRequest: the screen keeps it (or adds it to its
// kit::RequestBag), and when the screen goes the request is cancelled and neither handler runs.
// That is for reads. A request that changes something on the server goes with sendWrite(): it
// runs to its end and its handlers run also after the screen is gone, so they write stored state
// directly and reach the screen's views only through a weak pointer (kit::WriteRequest).
//
// An empty answer does not reach the success handler; screens that must end a state either way
// add onEmptyAnswer().

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ApiReply.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ScopedRequest.h"
#include "kit/net/WriteRequest.h"

namespace mirthly {

class MirthlyRequest {
 public:
  using Success = std::function<void(const ApiReply& reply)>;
  using Failure = std::function<void(const kit::HttpError& error)>;

  // The time-out of list and detail loads. Every other request keeps the HTTP client's default
  // (kit::HttpClient::kDefaultTimeoutInterval).
  static constexpr double kListTimeout = 15.0;

  // `path` on the API host, query included ("/Info/ShareDomain", "/video?pid=2").
  explicit MirthlyRequest(std::string path) : path_(std::move(path)) {}

  MirthlyRequest& setForm(kit::FormFields fields);
  // Sends multipart/form-data with these parts (text fields and files) instead of a form.
  MirthlyRequest& setMultipart(std::vector<kit::MultipartPart> parts);
  MirthlyRequest& setTimeout(double seconds);
  // For the few requests the server takes without the client's user agent.
  MirthlyRequest& withoutUserAgent();
  MirthlyRequest& onEmptyAnswer(std::function<void()> handler);

  // Starts the request. Handlers run on the main run loop while the returned handle lives;
  // either may be empty.
  kit::ScopedRequest send(Success success, Failure failure = {});
  // Starts a request that changes something on the server; it is never cancelled, its handlers
  // run whether or not the screen that sent it still exists, and it goes out once: a connection
  // that drops before the answer fails it rather than sending it again.
  kit::WriteRequest sendWrite(Success success, Failure failure = {});

  // The API host's base address followed by `path`.
  static std::string fullAddress(const std::string& path);

 private:
  std::pair<std::shared_ptr<kit::HttpTask>, kit::ScopedRequest::Lifeline> start(Success success,
                                                                                Failure failure,
                                                                                bool write);

  std::string path_;
  kit::FormFields form_;
  std::vector<kit::MultipartPart> parts_;
  bool multipart_ = false;
  bool userAgent_ = true;
  double timeout_ = kit::HttpClient::kDefaultTimeoutInterval;
  std::function<void()> emptyAnswer_;
};

}  // namespace mirthly
