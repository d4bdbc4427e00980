#include "kit/net/CookieStorage.h"

#include <algorithm>
#include <optional>
#include <tuple>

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
  std::lock_guard lock(mutex_);
  return storeLocked(cookie, ++answers_);
}

bool CookieStorage::storeLocked(const HTTPCookie& cookie, std::uint64_t answer) {
  if (!cookie.isValid() || cookie.name.size() + cookie.value.size() > kMaximumCookieBytes) {
    return false;
  }
  auto slot = std::find_if(cookies_.begin(), cookies_.end(),
                           [&](const Entry& e) { return e.cookie.sameIdentity(cookie); });
  if (cookie.isExpired(currentTime())) {
    if (slot != cookies_.end()) cookies_.erase(slot);
  } else if (slot != cookies_.end()) {
    // A replaced cookie keeps its place and time of creation, and what requests made of it.
    slot->cookie = cookie;
    slot->lastUsed = ++useClock_;
    slot->answer = answer;
  } else {
    const std::uint64_t tick = ++useClock_;
    cookies_.push_back(Entry{cookie, tick, tick, false, answer});
    boundHostLocked(cookies_.back());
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

void CookieStorage::boundHostLocked(const Entry& stored) {
  const std::string host = hostOf(stored.cookie);
  std::vector<size_t> ofHost;
  bool firstOfAnswer = true;
  for (size_t i = 0; i < cookies_.size(); ++i) {
    const Entry& e = cookies_[i];
    if (hostOf(e.cookie) != host) continue;
    ofHost.push_back(i);
    if (&e != &stored && e.answer == stored.answer) firstOfAnswer = false;
  }
  if (ofHost.size() <= kMaximumCookiesPerHost) return;
  const double now = currentTime();
  // Only the one just stored can have crossed the bound, so one cookie goes. Of the cookies of
  // earlier answers: an expired one, else one no request has carried (least recently stored
  // first), else, for the first cookie of an answer only, the least recently sent (of those
  // sent together, the later stored). A later cookie of an answer that finds none of those goes
  // itself: a flood of one answer never takes the place of cookies requests carry, nor of the
  // cookies the same answer set before it.
  std::optional<size_t> victim;
  auto rank = [&](size_t i) {
    const Entry& e = cookies_[i];
    const int tier = e.cookie.isExpired(now) ? 0 : !e.sent ? 1 : 2;
    return std::tuple(tier, e.lastUsed, ~e.created);
  };
  for (size_t i : ofHost) {
    const Entry& e = cookies_[i];
    if (e.answer == stored.answer) continue;
    if (e.sent && !e.cookie.isExpired(now) && !firstOfAnswer) continue;
    if (!victim || rank(i) < rank(*victim)) victim = i;
  }
  const size_t gone = victim ? *victim : static_cast<size_t>(&stored - cookies_.data());
  cookies_.erase(cookies_.begin() + static_cast<std::ptrdiff_t>(gone));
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
    // The order sent: longer paths first, then the earlier stored.
    auto inHeaderOrder = [](const Entry* a, const Entry* b) {
      if (a->cookie.path.size() != b->cookie.path.size()) {
        return a->cookie.path.size() > b->cookie.path.size();
      }
      return a->created < b->created;
    };
    std::sort(matching.begin(), matching.end(), inHeaderOrder);
    // Those carried before are taken first, so new cookies cannot push them out of the request;
    // a cookie that does not fit is skipped and the next ones still go.
    std::vector<Entry*> byClaim = matching;
    std::stable_partition(byClaim.begin(), byClaim.end(), [](const Entry* e) { return e->sent; });
    std::vector<const Entry*> taken;
    size_t bytes = 0;
    for (const Entry* e : byClaim) {
      const size_t more =
          (taken.empty() ? 0 : 2) + e->cookie.name.size() + 1 + e->cookie.value.size();
      if (bytes + more > kMaximumCookieHeaderBytes) continue;
      bytes += more;
      taken.push_back(e);
    }
    const std::uint64_t tick = ++useClock_;
    for (Entry* e : matching) {
      if (std::find(taken.begin(), taken.end(), e) == taken.end()) continue;
      e->lastUsed = tick;
      e->sent = true;
      out.push_back(e->cookie);
    }
  }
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
  std::lock_guard lock(mutex_);
  const std::uint64_t answer = ++answers_;
  for (const auto& [field, value] : headers) {
    if (!ascii::equalsIgnoringCase(field, "Set-Cookie")) continue;
    if (auto cookie = HTTPCookie::fromSetCookieHeader(value, url, now)) {
      storeLocked(*cookie, answer);
    }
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
