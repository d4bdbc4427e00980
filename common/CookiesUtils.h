#pragma once
// Keeps the server's session cookies across launches: the whole shared cookie store archived
// under "kCookie" in the standard user defaults. The archive is a session secret: it is never
// logged, and the defaults file is owner-only.

#include <string>

namespace mirthly {

class CookiesUtils {
 public:
  // The one instance (created once, safely from any thread).
  static CookiesUtils& sharedCookiesUtils();
  CookiesUtils(const CookiesUtils&) = delete;
  CookiesUtils& operator=(const CookiesUtils&) = delete;

  // Archives every cookie of the shared store under "kCookie" (after sign-in and registration).
  void saveCookies();
  // Puts every cookie of the "kCookie" archive back into the shared store (at launch). A missing,
  // empty or unreadable archive restores nothing and leaves the store as it is.
  void setCookies();
  // Deletes every cookie of every host from the shared store, then removes "kCookie" (sign-out).
  void removeCookies();
  // The archive of the cookies now in the shared store.
  std::string getNowCookies();

 private:
  CookiesUtils() = default;
};

}  // namespace mirthly
