/*
 * Checks URLComponents::isWebAddress against a table of inputs: http or https in any letter case
 * with a non-empty host passes, while a missing host, a space or control character, a bare
 * address, another scheme or the empty string fails.
 */
#include "kit/net/URLComponents.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

TEST(URLComponentsTest, WebAddressesAreHttpOrHttpsWithAHostAndNothingBlank) {
  struct Case {
    const char* url;
    bool web;
  };
  // Shell-like characters after the host, as in the second case, still make a web address.
  const Case cases[] = {
      {"http://127.0.0.1:8080", true},
      {"https://example.com/a?b=1&c=$(id);x`id`#top", true},
      {"HTTP://Example.com", true},
      {"http://[::1]:9/", true},
      {"http://", false},
      {"https:///x", false},
      {"http://a b", false},
      {"https://a\nb", false},
      {"http://a\x7f", false},
      {"127.0.0.1", false},
      {"-http://x", false},
      {"httpx://y", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"weixin://x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(URLComponents::isWebAddress(c.url), c.web) << c.url;
  }
}

}  // namespace
}  // namespace kit
