/*
 * Moves cookies between the shared cookie store and the member defaults: saveCookies archives the
 * store, setCookies restores from the archive, and removeCookies empties both.
 */
#include "common/CookiesUtils.h"

#include "common/MemberSession.h"
#include "kit/net/CookieStorage.h"

namespace mirthly {

CookiesUtils& CookiesUtils::sharedCookiesUtils() {
  static CookiesUtils instance;
  return instance;
}

std::string CookiesUtils::getNowCookies() {
  return kit::CookieStorage::archive(kit::CookieStorage::shared().cookies());
}

void CookiesUtils::saveCookies() {
  // The archive goes through MemberSession's defaults, which keep the kCookie key apart from the
  // other settings.
  MemberSession::defaults().setString(MemberSession::kCookie, getNowCookies());
}

void CookiesUtils::setCookies() {
  const std::string data = MemberSession::defaults().stringForKey(MemberSession::kCookie);
  if (data.empty()) return;
  auto cookies = kit::CookieStorage::unarchive(data);
  if (!cookies) return;
  // Cookies are restored one at a time into the shared store.
  for (const kit::HTTPCookie& cookie : *cookies) kit::CookieStorage::shared().setCookie(cookie);
}

void CookiesUtils::removeCookies() {
  auto& storage = kit::CookieStorage::shared();
  for (const kit::HTTPCookie& cookie : storage.cookies()) storage.deleteCookie(cookie);
  MemberSession::defaults().removeObjectForKey(MemberSession::kCookie);
}

}  // namespace mirthly
