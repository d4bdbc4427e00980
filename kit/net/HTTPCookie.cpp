/*
 * Parses a Set-Cookie header against the URL that sent it and tests a stored cookie against a
 * request. fromSetCookieHeader splits the name=value pair from the attributes, lets Max-Age win
 * over Expires and settles the domain. Without a Domain attribute, the cookie keeps the bare host.
 * With one, it gets a leading dot, after a check that the host lies under that domain. matches()
 * compares host-only cookies to the host exactly and the others by suffix, and isValid() is the
 * last check before a parsed cookie is returned.
 */
#include "kit/net/HTTPCookie.h"

#include <curl/curl.h>

#include <charconv>
#include <cmath>

#include "kit/foundation/Strings.h"
#include "kit/net/AsciiCase.h"
#include "kit/net/URLComponents.h"

namespace kit {

namespace {

// Rejects C0 controls, tab included, and DEL before checking the UTF-8 encoding.
bool validUtf8WithoutControls(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return isValidUtf8(text);
}

// A suffix match on a label boundary: shop.example.com matches example.com, but myexample.com does
// not, because the character before the suffix must be a dot.
bool domainMatches(std::string_view host, std::string_view domain) {
  if (ascii::equalsIgnoringCase(host, domain)) return true;
  return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
         ascii::equalsIgnoringCase(host.substr(host.size() - domain.size()), domain);
}

// A cookie path of /docs matches /docs and /docs/a but not /docsx; a cookie path ending in a
// slash, such as /docs/, matches anything that starts with it.
bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath == cookiePath) return true;
  if (requestPath.size() > cookiePath.size() &&
      requestPath.substr(0, cookiePath.size()) == cookiePath) {
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
  }
  return false;
}

// The directory of the request path: /a/b/c gives /a/b, /a gives /, and an empty or relative path
// gives /.
std::string defaultPath(std::string_view requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return "/";
  const size_t slash = requestPath.rfind('/');
  if (slash == 0) return "/";
  return std::string(requestPath.substr(0, slash));
}

// Only an optional minus and digits are accepted: "-5" gives -5, "+5" or "5s" gives nothing, and a
// number too long for long long becomes 400 years in seconds, with its sign kept.
std::optional<long long> parseMaxAge(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const bool negative = text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  long long value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range)
    value = 400LL * 24 * 3600 * 365;  // far future
  else if (ec != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

// A name may not hold ";" or "=", a value may not hold ";", and a domain may not hold spaces,
// separators or slashes, so the cookie can be written back as name=value in a Cookie header; an
// expiry, if set, must be finite.
bool HTTPCookie::isValid() const {
  if (name.empty() || domain.empty() || domain == "." || path.empty() || path.front() != '/') {
    return false;
  }
  if (name.find_first_of(";=") != std::string::npos) return false;
  if (value.find(';') != std::string::npos) return false;
  if (domain.find_first_of(" ;,/\\") != std::string::npos) return false;
  if (expiresDate && !std::isfinite(*expiresDate)) return false;
  return validUtf8WithoutControls(name) && validUtf8WithoutControls(value) &&
         validUtf8WithoutControls(path);
}

// Domain case is ignored, while name and path must match exactly.
bool HTTPCookie::sameIdentity(const HTTPCookie& other) const {
  return name == other.name && ascii::equalsIgnoringCase(domain, other.domain) &&
         path == other.path;
}

// Checks expiry first, then Secure only over https, then host, then path. For a domain cookie, the
// leading dot is dropped before the suffix match, so .example.com matches example.com itself and
// all its subdomains.
bool HTTPCookie::matches(std::string_view scheme, std::string_view host, std::string_view path,
                         double now) const {
  if (isExpired(now)) return false;
  if (secure && scheme != "https") return false;
  if (isHostOnly()) {
    if (!ascii::equalsIgnoringCase(host, domain)) return false;
  } else if (!domainMatches(host, std::string_view(domain).substr(1))) {
    return false;
  }
  return pathMatches(path, this->path);
}

std::optional<HTTPCookie> HTTPCookie::fromSetCookieHeader(std::string_view header,
                                                          std::string_view url, double now) {
  auto components = URLComponents::parse(url);
  if (!components || !components->isHTTP()) return std::nullopt;

  // Only the text before the first semicolon is the pair. A pair without "=" or with an empty name
  // is rejected, while an empty value is kept.
  const size_t firstSemicolon = header.find(';');
  std::string_view pair = header.substr(0, firstSemicolon);
  std::string_view attributes = firstSemicolon == std::string_view::npos
                                    ? std::string_view()
                                    : header.substr(firstSemicolon + 1);
  const size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;

  HTTPCookie cookie;
  cookie.name = std::string(ascii::trimmed(pair.substr(0, equals)));
  cookie.value = std::string(ascii::trimmed(pair.substr(equals + 1)));
  if (cookie.name.empty()) return std::nullopt;

  std::optional<double> maxAgeExpiry;
  std::optional<double> expiresExpiry;
  std::string domainAttribute;
  std::string pathAttribute;
  while (!attributes.empty()) {
    const size_t next = attributes.find(';');
    std::string_view attribute = attributes.substr(0, next);
    attributes = next == std::string_view::npos ? std::string_view() : attributes.substr(next + 1);
    const size_t eq = attribute.find('=');
    const std::string key = ascii::lowered(ascii::trimmed(attribute.substr(0, eq)));
    const std::string_view value = eq == std::string_view::npos
                                       ? std::string_view()
                                       : ascii::trimmed(attribute.substr(eq + 1));
    // An Expires that curl_getdate cannot read is ignored; the cookie is not rejected.
    if (key == "expires") {
      const std::string date(value);
      const time_t parsed = curl_getdate(date.c_str(), nullptr);
      if (parsed != -1) expiresExpiry = static_cast<double>(parsed);
    } else if (key == "max-age") {
      if (auto seconds = parseMaxAge(value)) {
        // A zero or negative Max-Age sets the expiry to 0, a time already past, so the cookie is
        // expired at once.
        maxAgeExpiry = *seconds <= 0 ? 0.0 : now + static_cast<double>(*seconds);
      }
    } else if (key == "domain") {
      std::string_view d = value;
      // A leading dot in Domain is ignored and the rest is lowered; a Domain that is empty after
      // this counts as absent.
      if (!d.empty() && d.front() == '.') d.remove_prefix(1);
      if (!d.empty()) domainAttribute = ascii::lowered(d);
    } else if (key == "path") {
      // A Path that does not start with "/" is ignored, so the default path derived from the URL
      // is used.
      if (!value.empty() && value.front() == '/') pathAttribute = std::string(value);
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "httponly") {
      cookie.httpOnly = true;
    }
  }

  // Max-Age wins over Expires in whichever order they appear; with neither, the cookie has no
  // expiry date.
  if (maxAgeExpiry) {
    cookie.expiresDate = maxAgeExpiry;
  } else if (expiresExpiry) {
    cookie.expiresDate = expiresExpiry;
  }

  const std::string& host = components->host;
  if (domainAttribute.empty()) {
    cookie.domain = host;  // host-only
  } else if (components->isHostIPAddress() || domainAttribute.find('.') == std::string::npos) {
    // No domain cookies for an IP address or a whole top-level domain: such a Domain is only
    // accepted when it names the host itself.
    if (domainAttribute != host) return std::nullopt;
    cookie.domain = host;
  } else {
    // For example, host a.example.com with Domain example.com is stored as .example.com, while
    // Domain other.com is rejected.
    if (!domainMatches(host, domainAttribute)) return std::nullopt;
    cookie.domain = "." + domainAttribute;
  }
  cookie.path = pathAttribute.empty() ? defaultPath(components->path) : pathAttribute;
  // A Secure cookie is accepted only from an https answer.
  if (cookie.secure && components->scheme != "https") return std::nullopt;
  if (!cookie.isValid()) return std::nullopt;
  return cookie;
}

}  // namespace kit
