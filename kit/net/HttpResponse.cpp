/*
 * Reads the final answer's headers by case-insensitive name, taking the first match, and derives
 * the media type and the declared body length from them.
 */
#include "kit/net/HttpResponse.h"

#include <charconv>

#include "kit/net/AsciiCase.h"

namespace kit {

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (ascii::equalsIgnoringCase(field, name)) return value;
  }
  return {};
}

std::string HttpResponse::mimeType() const {
  const std::string value = header("Content-Type");
  // Only the text before the first ";" is kept, so " Text/HTML; charset=utf-8" gives "text/html";
  // with no ";", find returns npos and the whole value stays.
  std::string_view type = std::string_view(value).substr(0, value.find(';'));
  return ascii::lowered(ascii::trimmed(type));
}

long long HttpResponse::expectedContentLength() const {
  const std::string value = header("Content-Length");
  std::string_view text = ascii::trimmed(value);
  long long length = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  // An absent header, trailing text, overflow or a negative number like "-5" all give -1.
  if (ec != std::errc() || end != text.data() + text.size() || length < 0) return -1;
  return length;
}

}  // namespace kit
