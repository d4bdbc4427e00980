#pragma once
// The cookie store: one per process (shared()), the single truth for every request of the HTTP
// client, the synchronous fetch and the web view. Thread-safe; the network thread reads and feeds
// it. Expired cookies are dropped as they are met. Times come from kit::currentTime().
//
// Bounded as RFC 6265 lets a client be, so that a host that floods cookies cannot lock its own
// member out (servers refuse header lines of more than 8 KiB): a cookie of more than
// kMaximumCookieBytes (name and value) is not stored, a host keeps at most kMaximumCookiesPerHost,
// and one request carries at most kMaximumCookieHeaderBytes of them. A flood of cookies, in a
// later answer or in the sign-in answer itself, never crowds out the session cookie:
// - a request takes the cookies it has carried before first, then the others, each in the order
//   it is sent in (longer paths first, then the earlier stored); one that does not fit is skipped
//   and the next ones still go;
// - past a host's bound, the cookie that goes is one of an earlier answer: one no request has
//   carried yet, the least recently stored; only when there is none, and only for the first
//   cookie its answer stores on the host, the least recently sent;
// - no cookie of an answer pushes out another of the same answer: when an answer sets more
//   cookies than that leaves room for, those it set first are kept and the later ones dropped
//   (a sign-in answer sets its session cookie before anything else it sets).
//
// The archive is the whole set as bytes (name, value, domain, path, expiry, secure, HTTP-only)
// for keeping across launches. It holds session secrets: never log it.

#include <cstddef>
#include <cstdint>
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

  static constexpr size_t kMaximumCookieBytes = 4096;
  static constexpr size_t kMaximumCookiesPerHost = 50;
  // "Cookie: ", the value and its line end stay under the 8,192 bytes common servers take.
  static constexpr size_t kMaximumCookieHeaderBytes = 8000;

  CookieStorage() = default;
  CookieStorage(const CookieStorage&) = delete;
  CookieStorage& operator=(const CookieStorage&) = delete;

  // Every unexpired cookie, oldest first.
  std::vector<HTTPCookie> cookies() const;
  // Stores `cookie` in its slot (name, domain, path), replacing what was there; an expired
  // cookie empties the slot. The cookie counts as an answer of its own: beyond the host's bound
  // it pushes out one of the host's others (see above). False, and nothing changed, for an
  // invalid or oversized cookie.
  bool setCookie(const HTTPCookie& cookie);
  // Removes the cookie in the same slot, if any.
  void deleteCookie(const HTTPCookie& cookie);
  void deleteAllCookies();

  // The cookies sent to `url`, which counts as using them: those of its host, path and scheme
  // that fit in one request (those carried before are taken first); longer paths first, then
  // the earlier stored first.
  std::vector<HTTPCookie> cookiesForURL(std::string_view url) const;
  // "name=value; name2=value2" of cookiesForURL(url); "" when none.
  std::string cookieHeaderForURL(std::string_view url) const;
  // Stores every Set-Cookie header of an answer from `url`, in order, as one answer.
  void setCookiesFromResponseHeaders(const HttpHeaders& headers, std::string_view url);

  // The archive of `cookies` as bytes.
  static std::string archive(const std::vector<HTTPCookie>& cookies);
  // The cookies of an archive; nullopt for anything that is not a whole, valid archive.
  static std::optional<std::vector<HTTPCookie>> unarchive(std::string_view bytes);

 private:
  struct Entry {
    HTTPCookie cookie;
    std::uint64_t created = 0;   // a tick of useClock_; a replaced cookie keeps its own
    std::uint64_t lastUsed = 0;  // a tick of useClock_: stored or sent
    bool sent = false;           // some request has carried it
    std::uint64_t answer = 0;    // the answer that stored it last
  };
  void dropExpiredLocked(double now) const;
  // setCookie for a cookie of `answer`.
  bool storeLocked(const HTTPCookie& cookie, std::uint64_t answer);
  // Drops one cookie of `stored`'s host when the host holds more than its bound (see above):
  // another's, or `stored` itself when its answer may push out none.
  void boundHostLocked(const Entry& stored);

  mutable std::mutex mutex_;
  mutable std::vector<Entry> cookies_;  // oldest first
  mutable std::uint64_t useClock_ = 0;
  std::uint64_t answers_ = 0;
};

}  // namespace kit
