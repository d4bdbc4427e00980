#include "kit/net/CookieStorage.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/foundation/Dates.h"
#include "kit/foundation/SharedState.h"
#include "kit/foundation/Values.h"
#include "kit/net/AsciiCase.h"
#include "kit/net/URLComponents.h"

namespace kit {

namespace {
constexpr std::string_view kArchiveFormat = "kit.cookies";
constexpr int kArchiveVersion = 1;
}  // namespace

CookieStorage& CookieStorage::shared() {
  static CookieStorage storage;
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("CookieStorage", [] { storage.deleteAllCookies(); });
  return storage;
}

void CookieStorage::dropExpiredLocked(double now) const {
  std::erase_if(cookies_, [now](const Entry& e) { return e.cookie.isExpired(now); });
}

std::vector<HTTPCookie> CookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  dropExpiredLocked(currentTime());
  std::vector<HTTPCookie> out;
  out.reserve(cookies_.size());
  for (const Entry& e : cookies_) out.push_back(e.cookie);
  return out;
}

bool CookieStorage::setCookie(const HTTPCookie& cookie) {
  if (!cookie.isValid() || cookie.name.size() + cookie.value.size() > kMaximumCookieBytes) {
    return false;
  }
  std::lock_guard lock(mutex_);
  auto slot = std::find_if(cookies_.begin(), cookies_.end(),
                           [&](const Entry& e) { return e.cookie.sameIdentity(cookie); });
  if (cookie.isExpired(currentTime())) {
    if (slot != cookies_.end()) cookies_.erase(slot);
  } else if (slot != cookies_.end()) {
    // A replaced cookie keeps its place (creation order).
    *slot = Entry{cookie, ++useClock_};
  } else {
    cookies_.push_back(Entry{cookie, ++useClock_});
    boundHostLocked(cookie);
  }
  return true;
}

namespace {

// The host a cookie belongs to for the per-host bound: its domain without the leading dot of a
// domain cookie, in lower case.
std::string hostOf(const HTTPCookie& cookie) {
  std::string_view domain = cookie.domain;
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  return ascii::lowered(domain);
}

}  // namespace

void CookieStorage::boundHostLocked(const HTTPCookie& cookie) {
  const std::string host = hostOf(cookie);
  std::vector<size_t> ofHost;
  for (size_t i = 0; i < cookies_.size(); ++i) {
    if (hostOf(cookies_[i].cookie) == host) ofHost.push_back(i);
  }
  if (ofHost.size() <= kMaximumCookiesPerHost) return;
  // Only the one just stored can have crossed the bound, so one cookie goes.
  const size_t oldest = *std::min_element(ofHost.begin(), ofHost.end(), [&](size_t a, size_t b) {
    return cookies_[a].lastUsed < cookies_[b].lastUsed;
  });
  cookies_.erase(cookies_.begin() + static_cast<std::ptrdiff_t>(oldest));
}

void CookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const Entry& e) { return e.cookie.sameIdentity(cookie); });
}

void CookieStorage::deleteAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

std::vector<HTTPCookie> CookieStorage::cookiesForURL(std::string_view url) const {
  {
    // Every request asks, and most are sent with no cookie stored: no address to parse then.
    std::lock_guard lock(mutex_);
    if (cookies_.empty()) return {};
  }
  auto components = URLComponents::parse(url);
  if (!components || !components->isHTTP()) return {};
  std::vector<HTTPCookie> out;
  {
    std::lock_guard lock(mutex_);
    const double now = currentTime();
    dropExpiredLocked(now);
    std::vector<Entry*> matching;
    for (Entry& e : cookies_) {
      if (e.cookie.matches(components->scheme, components->host, components->path, now)) {
        matching.push_back(&e);
      }
    }
    // The most recently used first, as many as fit in one request; they are used now.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Entry* a, const Entry* b) { return a->lastUsed > b->lastUsed; });
    size_t bytes = 0;
    size_t taken = 0;
    for (; taken < matching.size(); ++taken) {
      const HTTPCookie& c = matching[taken]->cookie;
      const size_t more = (taken == 0 ? 0 : 2) + c.name.size() + 1 + c.value.size();
      if (bytes + more > kMaximumCookieHeaderBytes) break;
      bytes += more;
    }
    matching.resize(taken);
    // Back in the store's order (oldest first), so the order sent does not follow the uses.
    std::sort(matching.begin(), matching.end());
    const std::uint64_t tick = ++useClock_;
    for (Entry* e : matching) {
      e->lastUsed = tick;
      out.push_back(e->cookie);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const HTTPCookie& a, const HTTPCookie& b) {
    return a.path.size() > b.path.size();
  });
  return out;
}

std::string CookieStorage::cookieHeaderForURL(std::string_view url) const {
  std::string header;
  for (const HTTPCookie& c : cookiesForURL(url)) {
    if (!header.empty()) header += "; ";
    header += c.name;
    header += '=';
    header += c.value;
  }
  return header;
}

void CookieStorage::setCookiesFromResponseHeaders(const HttpHeaders& headers,
                                                  std::string_view url) {
  const double now = currentTime();
  for (const auto& [field, value] : headers) {
    if (!ascii::equalsIgnoringCase(field, "Set-Cookie")) continue;
    if (auto cookie = HTTPCookie::fromSetCookieHeader(value, url, now)) setCookie(*cookie);
  }
}

std::string CookieStorage::archive(const std::vector<HTTPCookie>& cookies) {
  Json list = Json::array();
  for (const HTTPCookie& c : cookies) {
    Json entry = {{"name", c.name}, {"value", c.value},   {"domain", c.domain},
                  {"path", c.path}, {"secure", c.secure}, {"httpOnly", c.httpOnly}};
    if (c.expiresDate) entry["expires"] = *c.expiresDate;
    list.push_back(std::move(entry));
  }
  Json root = {{"format", kArchiveFormat}, {"version", kArchiveVersion}, {"cookies", list}};
  // Invalid UTF-8 cannot reach here (setCookie refuses it); replace rather than throw regardless.
  return root.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::vector<HTTPCookie>> CookieStorage::unarchive(std::string_view bytes) {
  Json root = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const Json* format = lookup(root, "format");
  const Json* version = lookup(root, "version");
  const Json* list = lookup(root, "cookies");
  if (!format || *format != kArchiveFormat || !version || !version->is_number_integer() ||
      version->get<long long>() != kArchiveVersion || !list || !list->is_array()) {
    return std::nullopt;
  }
  std::vector<HTTPCookie> cookies;
  for (const Json& entry : *list) {
    auto text = [&](std::string_view key) -> const std::string* {
      const Json* v = lookup(entry, key);
      return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
    };
    auto flag = [&](std::string_view key) -> std::optional<bool> {
      const Json* v = lookup(entry, key);
      if (!v) return false;
      if (!v->is_boolean()) return std::nullopt;
      return v->get<bool>();
    };
    const std::string* name = text("name");
    const std::string* value = text("value");
    const std::string* domain = text("domain");
    const std::string* path = text("path");
    const auto secure = flag("secure");
    const auto httpOnly = flag("httpOnly");
    const Json* expires = lookup(entry, "expires");
    if (!entry.is_object() || !name || !value || !domain || !path || !secure || !httpOnly ||
        (expires && !expires->is_number())) {
      return std::nullopt;
    }
    HTTPCookie cookie{*name, *value, *domain, *path, std::nullopt, *secure, *httpOnly};
    if (expires) cookie.expiresDate = expires->get<double>();
    if (!cookie.isValid()) return std::nullopt;
    cookies.push_back(std::move(cookie));
  }
  return cookies;
}

}  // namespace kit
