#pragma once
// The real transport: libcurl's multi interface on one network thread. Completions are posted to
// the main run loop; progress reports run on the network thread. Each request's time-out counts
// seconds without progress (connecting, sending or receiving). Redirects are followed here (up to
// ten), so that every hop sends and stores its own cookies. A request started on the main thread
// is handed to the network thread at the main loop's next turn, with the cookies of that moment.

#include <memory>

#include "kit/net/HttpTransport.h"

namespace kit {

class CurlTransport final : public HttpTransport {
 public:
  // The process's one real transport (its network thread starts on first use).
  static std::shared_ptr<CurlTransport> shared();

  CurlTransport();
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  std::shared_ptr<HttpTask> start(HttpRequest request, Progress progress,
                                  Completion completion) override;
  TransportResult perform(const HttpRequest& request) override;

  // The URLError code for a finished libcurl transfer (`curlCode` a CURLcode, `osErrno` its
  // CURLINFO_OS_ERRNO); 0 for success.
  static int urlErrorCode(int curlCode, long osErrno);

 private:
  friend class CurlTask;
  class Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace kit
