#pragma once
// The cookie store: one per process (shared()), the single truth for every request of the HTTP
// client, the synchronous fetch and the web view. Thread-safe; the network thread reads and feeds
// it. Expired cookies are dropped as they are met. Times come from kit::currentTime().
//
// The archive is the whole set as bytes (name, value, domain, path, expiry, secure, HTTP-only)
// for keeping across launches. It holds session secrets: never log it.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/net/HTTPCookie.h"
#include "kit/net/HttpRequest.h"

namespace kit {

class CookieStorage {
 public:
  static CookieStorage& shared();

  CookieStorage() = default;
  CookieStorage(const CookieStorage&) = delete;
  CookieStorage& operator=(const CookieStorage&) = delete;

  // Every unexpired cookie, oldest first.
  std::vector<HTTPCookie> cookies() const;
  // Stores `cookie` in its slot (name, domain, path), replacing what was there; an expired
  // cookie empties the slot. False, and nothing changed, for an invalid cookie.
  bool setCookie(const HTTPCookie& cookie);
  // Removes the cookie in the same slot, if any.
  void deleteCookie(const HTTPCookie& cookie);
  void deleteAllCookies();

  // The cookies sent to `url`: longer paths first, then oldest first.
  std::vector<HTTPCookie> cookiesForURL(std::string_view url) const;
  // "name=value; name2=value2" for `url`; "" when none.
  std::string cookieHeaderForURL(std::string_view url) const;
  // Stores every Set-Cookie header of an answer from `url`.
  void setCookiesFromResponseHeaders(const HttpHeaders& headers, std::string_view url);

  // The archive of `cookies` as bytes.
  static std::string archive(const std::vector<HTTPCookie>& cookies);
  // The cookies of an archive; nullopt for anything that is not a whole, valid archive.
  static std::optional<std::vector<HTTPCookie>> unarchive(std::string_view bytes);

 private:
  void dropExpiredLocked(double now) const;
  mutable std::mutex mutex_;
  mutable std::vector<HTTPCookie> cookies_;  // oldest first
};

}  // namespace kit
