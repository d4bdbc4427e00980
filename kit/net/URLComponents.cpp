/*
 * Wraps libcurl's URL parser to split an absolute address into a lower-cased scheme and host, a
 * port and a path, and builds two screening checks on top of it. schemeOf reads the scheme by
 * hand, without libcurl, so refusalCode can tell a foreign scheme (UnsupportedURL) from an
 * unparseable address (BadURL) before parse runs. isWebAddress adds checks for blank and control
 * bytes and for a host that follows "//" directly, cases the parser alone would let through.
 */
#include "kit/net/URLComponents.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "kit/net/AsciiCase.h"
#include "kit/net/HttpError.h"

namespace kit {

namespace {

// Lets unique_ptr free the CURLU handle on every return path of parse.
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Copies one part into a std::string and frees libcurl's buffer; a part the address lacks, or any
// libcurl error, gives nullopt.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

}  // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string text(url);
  // CURLU_NON_SUPPORT_SCHEME lets schemes libcurl cannot fetch still parse, so refusing schemes is
  // left to schemeOf and its callers.
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = part(handle.get(), CURLUPART_SCHEME);
  auto host = part(handle.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  URLComponents components;
  components.scheme = ascii::lowered(*scheme);
  components.host = ascii::lowered(*host);
  char* port = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) {
    components.port = std::atoi(port);
    curl_free(port);
  }
  // g++ 12 gives a false -Wrestrict at -O2 when "/" is assigned from a literal here.
  if (auto path = part(handle.get(), CURLUPART_PATH); path && !path->empty()) {
    components.path = std::move(*path);
  } else {
    components.path.assign(1, '/');
  }
  return components;
}

std::string URLComponents::schemeOf(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  // The scheme must be a letter followed by letters, digits, '+', '-' or '.': "a1:" gives "a1",
  // while "1a:" or "a b:" gives "".
  for (size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(i > 0 && other)) return {};
  }
  return ascii::lowered(url.substr(0, colon));
}

int URLComponents::refusalCode(std::string_view url) {
  const std::string scheme = schemeOf(url);
  if (scheme.empty()) return URLError::BadURL;
  if (scheme != "http" && scheme != "https") return URLError::UnsupportedURL;
  // An http scheme can still fail to parse, as "http:" with no host does, which gives BadURL.
  return parse(url) ? 0 : URLError::BadURL;
}

bool URLComponents::isWebAddress(std::string_view url) {
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  // The host follows "//" at once: libcurl would read "https:///x" as host "x".
  const std::string scheme = schemeOf(url);
  if (scheme != "http" && scheme != "https") return false;
  const size_t afterScheme = scheme.size() + 1;
  if (url.substr(afterScheme, 2) != "//" || url.substr(afterScheme + 2, 1) == "/") return false;
  const auto components = parse(url);
  return components && components->isHTTP();
}

bool URLComponents::isHostIPAddress() const {
  // A bracketed host is an IPv6 literal, since parse keeps the brackets; any other host counts
  // only if inet_pton reads it as a dotted IPv4 address.
  if (!host.empty() && host.front() == '[') return true;
  in_addr v4{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

}  // namespace kit
