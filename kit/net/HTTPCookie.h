#pragma once
// One cookie. A domain that starts with "." is a domain cookie (sent to that domain and its
// subdomains); any other domain is host-only (sent to that host alone).

#include <optional>
#include <string>
#include <string_view>

namespace kit {

struct HTTPCookie {
  std::string name;
  std::string value;
  std::string domain;
  std::string path = "/";
  // Seconds since 1970; nullopt for a session cookie (kept until deleted).
  std::optional<double> expiresDate;
  bool secure = false;
  bool httpOnly = false;

  bool isSessionOnly() const { return !expiresDate.has_value(); }
  bool isHostOnly() const { return domain.empty() || domain.front() != '.'; }
  bool isExpired(double now) const { return expiresDate && *expiresDate <= now; }
  // Non-empty name, domain and a path starting with "/"; no control characters and valid UTF-8
  // in name and value; no ";" in the name or value.
  bool isValid() const;
  // The same cookie slot: name, domain (case-insensitive) and path.
  bool sameIdentity(const HTTPCookie& other) const;
  // Whether the cookie goes with a request to that scheme, host and path at time `now`.
  bool matches(std::string_view scheme, std::string_view host, std::string_view path,
               double now) const;

  // The cookie of one Set-Cookie header received from `url`, with the usual rules: Max-Age over
  // Expires, a Domain that must cover the host (and hold a dot unless it is the host), a default
  // path from the address, Secure only from https. nullopt when the header is to be ignored. The
  // result may be expired: storing it deletes the slot.
  static std::optional<HTTPCookie> fromSetCookieHeader(std::string_view header,
                                                       std::string_view url, double now);

  bool operator==(const HTTPCookie& other) const = default;
};

}  // namespace kit
