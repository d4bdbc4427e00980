// The cookie archive kept in the settings between launches: any bytes unarchive to a whole set
// of valid cookies or to nothing, and a set once stored archives to bytes that read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/net/CookieStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto cookies = kit::CookieStorage::unarchive(bytes);
  if (!cookies) return 0;
  kit::CookieStorage storage;
  for (const kit::HTTPCookie& cookie : *cookies) {
    if (!storage.setCookie(cookie)) std::abort();  // unarchive promised valid cookies
  }
  (void)storage.cookieHeaderForURL("http://api.mirthly.test/Member/Info");
  (void)storage.cookieHeaderForURL("https://www.mirthly.test/");
  const auto kept = storage.cookies();
  const auto again = kit::CookieStorage::unarchive(kit::CookieStorage::archive(kept));
  if (!again || *again != kept) std::abort();  // nothing lost on the way back to the settings
  return 0;
}
