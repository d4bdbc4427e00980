#pragma once
// One HTTP request as the client hands it to the transport (and as the fake transport records
// it). Header names compare case-insensitively; form fields and parts keep their order.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/net/BodyLimits.h"

namespace kit {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
// A "dictionary of strings" sent as application/x-www-form-urlencoded.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart/form-data body: a text field (no file name) or a file.
struct MultipartPart {
  std::string name;
  std::string data;
  std::string fileName;  // empty for a text field
  std::string mimeType;  // file parts; "application/octet-stream" when empty

  bool isFile() const { return !fileName.empty(); }
  static MultipartPart text(std::string name, std::string value);
  static MultipartPart file(std::string name, std::string data, std::string fileName,
                            std::string mimeType);
};

struct HttpRequest {
  enum class Body { None, Form, Multipart };

  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  // Seconds without any progress (connecting, sending or receiving) before the request fails
  // with URLError::TimedOut.
  double timeoutInterval = 60.0;
  // The longest answer body taken; a longer one ends the request with
  // URLError::DataLengthExceedsMaximum (see BodyLimits for the limits the app's requests get).
  std::size_t maximumBodyBytes = BodyLimits::kDefaultDownloadBytes;
  // A request that changes something on the server (a like, a comment, a sign-in, an upload):
  // the transport sends it at most once. libcurl otherwise sends a request again, on a new
  // connection, when the kept-alive connection it reused closes before any answer, and a server
  // that acted on the first copy would then act twice; such a request goes out on a connection of
  // its own and fails when that connection drops. Reads keep the retry.
  bool sendOnce = false;
  Body body = Body::None;
  FormFields form;                   // Body::Form
  std::vector<MultipartPart> parts;  // Body::Multipart

  // The first header of that name (case-insensitive); "" when absent.
  std::string header(std::string_view name) const;
  // Replaces every header of that name.
  void setHeader(std::string_view name, std::string value);
  // The form as sent: percent-encoded "key=value" pairs joined with "&".
  std::string encodedForm() const;
};

}  // namespace kit
