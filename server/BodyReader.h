#pragma once
// Reads the body of a request the server takes one from: the parts of a multipart form into
// `files`, the fields of a url-encoded one into `params`, anything else into `body`.
//
// A body is refused (and its connection closed once the refusal is sent) when it is declared
// larger than kMaxBytes (before any of it is read), grows beyond it (a chunked body declares no
// size), or falls behind the pace floor of its connection (408; `ConnectionStream`).

#include <cstddef>
#include <optional>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace mirthly::server {

class BodyReader {
 public:
  static constexpr size_t kMaxBytes = size_t{16} * 1024 * 1024;

  // The status refusing the request on its head alone: 413 for a "Content-Length" beyond
  // kMaxBytes (a negative one included), 400 for one that is not a length or several that
  // disagree; 0 when the body may be read.
  static int refusalForHead(const httplib::Request& head);

  // The request with its body read; nullopt when the body was refused, with `res` answered.
  static std::optional<httplib::Request> read(const httplib::Request& head,
                                              const httplib::ContentReader& reader,
                                              httplib::Response& res);

  // Answers `status` and has the connection closed once the answer is sent.
  static void refuse(httplib::Response& res, int status);
};

}  // namespace mirthly::server
