#pragma once
// A content-server answer made from fuzz bytes as the request layer makes it: the first byte
// picks the status and the content label, the rest is the body, read by the HTTP client's JSON
// answer reader. Targets whose readers take an ApiReply start here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/ApiReply.h"
#include "kit/net/HttpClient.h"

namespace fuzzing {

inline kit::HttpResponse responseFrom(const std::uint8_t* data, std::size_t size) {
  static const char* const kLabels[] = {"application/json", "text/html; charset=utf-8",
                                        "application/json; charset=utf-8", "text/plain"};
  kit::HttpResponse response;
  const std::uint8_t pick = size > 0 ? data[0] : 0;
  response.statusCode = (pick & 0x80) ? 500 : 200;
  response.url = "http://api.mirthly.test/";
  response.headers.emplace_back("Content-Type", kLabels[pick & 3]);
  if (size > 0) response.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  return response;
}

// The answer, or nullopt when the reader refuses the body (the caller then sees a failure).
inline std::optional<mirthly::ApiReply> answerFrom(const std::uint8_t* data, std::size_t size) {
  kit::Record answer;
  if (kit::HttpClient::readJsonAnswer(responseFrom(data, size), answer)) return std::nullopt;
  return mirthly::ApiReply(answer);
}

}  // namespace fuzzing
