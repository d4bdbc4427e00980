#include "server/BodyReader.h"

#include <cctype>
#include <string>

#include <httplib.h>

#include "server/ConnectionStream.h"

namespace mirthly::server {

namespace {

// The length a "Content-Length" value states; nullopt when it states none.
std::optional<unsigned long long> statedLength(const std::string& text, bool& negative) {
  negative = !text.empty() && text[0] == '-';
  const size_t first = negative ? 1 : 0;
  if (text.size() == first || text.size() - first > 19) {
    // Twenty digits and more are beyond any length the server takes, if they are digits.
    if (text.size() > first && text.find_first_not_of("0123456789", first) == std::string::npos) {
      return ~0ULL;
    }
    return std::nullopt;
  }
  unsigned long long length = 0;
  for (size_t i = first; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    length = length * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return length;
}

}  // namespace

int BodyReader::refusalForHead(const httplib::Request& head) {
  const size_t count = head.get_header_value_count("Content-Length");
  if (count == 0) return 0;
  const std::string first = head.get_header_value("Content-Length");
  for (size_t i = 1; i < count; ++i) {
    if (head.get_header_value("Content-Length", i) != first) return 400;
  }
  bool negative = false;
  const auto length = statedLength(first, negative);
  if (!length) return 400;
  return negative || *length > kMaxBytes ? 413 : 0;
}

std::optional<httplib::Request> BodyReader::read(const httplib::Request& head,
                                                 const httplib::ContentReader& reader,
                                                 httplib::Response& res) {
  httplib::Request full = head;
  size_t bytes = 0;
  int refusal = 0;
  const auto arrived = [&](size_t length) {
    bytes += length;
    if (bytes > kMaxBytes) refusal = 413;
    return refusal == 0;
  };
  bool read = false;
  if (head.is_multipart_form_data()) {
    auto current = full.files.end();
    read = reader(
        [&](const httplib::MultipartFormData& part) {
          current = full.files.emplace(part.name, part);
          return true;
        },
        [&](const char* data, size_t length) {
          if (current == full.files.end() || !arrived(length)) return false;
          current->second.content.append(data, length);
          return true;
        });
  } else {
    read = reader([&](const char* data, size_t length) {
      if (!arrived(length)) return false;
      full.body.append(data, length);
      return true;
    });
    // The HTTP library reads url-encoded bodies of at most 8 KiB on its own (a limit compiled
    // into it); read here, they may be as large as any other body.
    const std::string type = head.get_header_value("Content-Type");
    if (read && type.rfind("application/x-www-form-urlencoded", 0) == 0) {
      httplib::detail::parse_query_text(full.body, full.params);
    }
  }
  if (read) return full;
  // A body that fell behind the pace floor is refused as late, anything else it held as malformed.
  const ConnectionStream* connection = ConnectionStream::current();
  if (refusal == 0) refusal = connection && connection->expired() ? 408 : 400;
  refuse(res, refusal);
  return std::nullopt;
}

void BodyReader::refuse(httplib::Response& res, int status) {
  res.status = status;
  res.set_header("Connection", "close");
  // What follows the refused head on the connection is no request.
  if (ConnectionStream* connection = ConnectionStream::current()) connection->finish();
}

}  // namespace mirthly::server
