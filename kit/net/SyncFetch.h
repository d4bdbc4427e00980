#pragma once
// A blocking fetch for the few places that read an address on a background thread (the update
// manifest) or must have bytes at once. Runs on the calling thread through the shared transport,
// with the shared cookies; needs no run loop. Only http and https addresses are fetched.

#include <optional>
#include <string>

#include "kit/net/HttpTransport.h"

namespace kit {

class SyncFetch {
 public:
  // The answer, or an error: URLError::UnsupportedURL for another scheme (nothing is sent), the
  // transport's codes, BadServerResponse (-1011) for a status outside 200-299.
  static TransportResult fetch(const std::string& url, double timeoutSeconds = 60.0,
                               const HttpHeaders& headers = {});
  // The body, or nullopt on any failure.
  static std::optional<std::string> dataWithContentsOfURL(const std::string& url,
                                                          double timeoutSeconds = 60.0);
};

}  // namespace kit
