#pragma once
// A stand-in for the network in tests. While a FakeTransport lives, every HttpClient, SyncFetch
// and web request goes to it instead of the real transport. It answers from a script per method
// and path, after a delay in run-loop time (the manual clock of TestHome), and records every
// request: method, address, headers, form fields, multipart parts and time-out.
//
//   kit::testing::TestHome home;
//   kit::testing::FakeTransport net;
//   net.respondJson("POST", "/video", {{"Status", "y"}, {"List", kit::Json::array()}});
//   net.fail("POST", "/home", kit::URLError::TimedOut, /*delay=*/15);
//   ... start the request ...
//   home.advance(0);   // answers without delay arrive at the next turn of the main loop
//   EXPECT_EQ(net.lastRequest("/video")->timeoutInterval, 15);
//
// Answers are delivered on the main run loop: without delay at its next turn, otherwise when the
// clock reaches the delay. A delay longer than the request's time-out ends it with -1001 at the
// time-out instead. Set-Cookie headers of an answer go into CookieStorage::shared(), and each
// record notes the Cookie header the real transport would have sent. A request with no script
// answers 404 with an empty body. A body longer than the request's maximumBodyBytes fails with
// URLError::DataLengthExceedsMaximum, as it does on the network. Destroying the fake drops what
// is still pending.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Values.h"
#include "kit/net/HttpTransport.h"

namespace kit::testing {

class FakeTransport {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    HttpHeaders headers;           // more headers, e.g. {"Set-Cookie", "sid=1; Path=/"}
    double delay = 0;              // seconds of run-loop time
    std::optional<int> errorCode;  // fail with this code (URLError) instead of answering
  };

  struct Recorded {
    std::string method;
    std::string url;
    std::string path;   // without the query
    std::string query;  // after "?", "" when none
    HttpHeaders headers;
    HttpRequest::Body body = HttpRequest::Body::None;
    FormFields form;
    std::vector<MultipartPart> parts;
    double timeoutInterval = 0;
    std::size_t maximumBodyBytes = 0;
    bool sendOnce = false;     // a write, which the real transport never sends twice
    std::string cookieHeader;  // the cookies the real transport would have sent
    // Cancelled before its answer came: on a real network such a request may never have reached
    // the server, or its answer was thrown away.
    bool cancelled = false;

    std::string header(std::string_view name) const;
    // The value of form field `name`; nullopt when the form has none.
    std::optional<std::string> formValue(std::string_view name) const;
  };

  FakeTransport();
  ~FakeTransport();
  FakeTransport(const FakeTransport&) = delete;
  FakeTransport& operator=(const FakeTransport&) = delete;

  // The standing answer for every request of `method` to `path` (matched with its query first,
  // then without it), replacing the previous one.
  void respond(const std::string& method, const std::string& path, Answer answer);
  // An answer for the next request only; queued one-shot answers are used before the standing
  // one.
  void respondOnce(const std::string& method, const std::string& path, Answer answer);
  void respondJson(const std::string& method, const std::string& path, const Json& body,
                   double delay = 0);
  void fail(const std::string& method, const std::string& path, int code, double delay = 0);

  std::vector<Recorded> requests() const;
  std::vector<Recorded> requestsTo(std::string_view path) const;
  // The last request (to `path` when given); nullopt when there is none.
  std::optional<Recorded> lastRequest(std::string_view path = {}) const;
  void clearRequests();
  // Requests started and not yet completed.
  size_t pendingCount() const;

  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
  std::shared_ptr<HttpTransport> previous_;
};

}  // namespace kit::testing
