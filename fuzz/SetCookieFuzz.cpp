// Set-Cookie headers of a server answer, stored into a cookie store and sent back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/net/CookieStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const char* const kAddresses[] = {"http://api.mirthly.test/Member/Login",
                                           "https://www.mirthly.test/", "http://127.0.0.1:8080/a/b",
                                           "not an address"};
  // One of four addresses is picked, the last not an address at all, so cookies also meet a URL
  // they cannot be tied to.
  const std::string url = kAddresses[in.ConsumeIntegralInRange<size_t>(0, 3)];
  // The clock runs from 1.4e9 up to 1.4e9 + 1073741824 seconds.
  const double now = 1.4e9 + in.ConsumeIntegralInRange(0, 1 << 30);
  kit::HttpHeaders headers;
  // All the remaining bytes become Set-Cookie values of up to 256 characters each; an empty input
  // gives no header.
  while (in.remaining_bytes() > 0) {
    headers.emplace_back("Set-Cookie", in.ConsumeRandomLengthString(256));
  }
  for (const auto& [field, value] : headers) {
    (void)kit::HTTPCookie::fromSetCookieHeader(value, url, now);
  }
  // The same headers go through the store, come back as a Cookie header for the address, and make
  // an archive round trip.
  kit::CookieStorage storage;
  storage.setCookiesFromResponseHeaders(headers, url);
  (void)storage.cookieHeaderForURL(url);
  (void)kit::CookieStorage::unarchive(kit::CookieStorage::archive(storage.cookies()));
  return 0;
}
