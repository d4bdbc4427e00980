#pragma once
// Where requests go. The real transport (CurlTransport) talks HTTP on the network thread; tests
// swap in kit::testing::FakeTransport. Every HttpClient uses the shared transport of the moment
// it sends. The transport also owns cookie handling: it sends the cookies of
// CookieStorage::shared() for each address asked and stores the Set-Cookie headers it receives.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kit/net/HttpError.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/HttpResponse.h"
#include "kit/net/HttpTask.h"

namespace kit {

// The outcome of one exchange: an answer (any status) or a transport error.
struct TransportResult {
  std::optional<HttpError> error;
  HttpResponse response;
};

class HttpTransport {
 public:
  // Bytes received so far and the expected total (-1 while unknown).
  using Progress = std::function<void(std::int64_t received, std::int64_t expected)>;
  using Completion = std::function<void(const TransportResult& result)>;

  virtual ~HttpTransport() = default;

  // Starts `request`. `progress` (may be empty) may run on the network thread. `completion` runs
  // exactly once, on the main run loop, also after cancel(). Call from any thread.
  virtual std::shared_ptr<HttpTask> start(HttpRequest request, Progress progress,
                                          Completion completion) = 0;
  // Performs `request` on the calling thread and waits for it (for background threads; the
  // main loop is not needed).
  virtual TransportResult perform(const HttpRequest& request) = 0;

  // The transport every new exchange uses: the one set last, or the real one.
  static std::shared_ptr<HttpTransport> shared();
  // nullptr goes back to the real transport. Returns the transport set before (nullptr when it
  // was the real one). Tests use kit::testing::FakeTransport, which sets and restores this for
  // its lifetime.
  static std::shared_ptr<HttpTransport> setShared(std::shared_ptr<HttpTransport> transport);
};

}  // namespace kit
