/*
 * Factories for multipart parts, plus the header and form helpers of HttpRequest. Header names are
 * matched case-insensitively, and form pairs are joined in their stored order.
 */
#include "kit/net/HttpRequest.h"

#include <algorithm>

#include "kit/foundation/Strings.h"
#include "kit/net/AsciiCase.h"

namespace kit {

// A text part leaves fileName empty, so isFile() is false; its mimeType stays empty as well.
MultipartPart MultipartPart::text(std::string name, std::string value) {
  return MultipartPart{std::move(name), std::move(value), {}, {}};
}

MultipartPart MultipartPart::file(std::string name, std::string data, std::string fileName,
                                  std::string mimeType) {
  return MultipartPart{std::move(name), std::move(data), std::move(fileName), std::move(mimeType)};
}

std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (ascii::equalsIgnoringCase(field, name)) return value;
  }
  return {};
}

void HttpRequest::setHeader(std::string_view name, std::string value) {
  // Every header of that name is removed in any case before appending, so one copy remains and the
  // replaced header moves to the end of the list.
  std::erase_if(headers, [&](const auto& h) { return ascii::equalsIgnoringCase(h.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

std::string HttpRequest::encodedForm() const {
  std::string out;
  for (const auto& [key, value] : form) {
    // The separator goes before every pair but the first, and an empty form gives an empty string.
    if (!out.empty()) out += '&';
    out += percentEncode(key);
    out += '=';
    out += percentEncode(value);
  }
  return out;
}

}  // namespace kit
