#pragma once
// The answer of an HTTP exchange: status, headers of the final answer (after redirects), body.

#include <string>
#include <string_view>

#include "kit/net/HttpRequest.h"

namespace kit {

struct HttpResponse {
  int statusCode = 0;
  // The address that answered (after redirects).
  std::string url;
  HttpHeaders headers;
  std::string body;

  // The first header of that name (case-insensitive); "" when absent.
  std::string header(std::string_view name) const;
  // The Content-Type's media type in lower case without parameters ("text/html"); "" when absent.
  std::string mimeType() const;
  // Content-Length when the server sent one, else -1.
  long long expectedContentLength() const;
};

}  // namespace kit
