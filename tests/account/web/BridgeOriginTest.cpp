#include "account/BridgeOrigin.h"

#include <gtest/gtest.h>

#include "kit/net/URLComponents.h"

namespace mirthly {
namespace {

// The pictures a page may have the app download and save: http and https addresses with a host.
TEST(BridgeOriginTest, APicturesAddressIsAWebAddressWithAHostAndNothingElse) {
  struct Case {
    const char* url;
    bool web;
  };
  const Case cases[] = {
      {"http://img.example/a.png", true},
      {"https://img.example:8443/a.png?w=1#x", true},
      {"HTTP://img.example/a.png", true},
      {"https:///x", false},  // libcurl would take "x" for the host
      {"http:/x", false},
      {"http:x", false},
      {"http://", false},
      {"http:// img.example/a.png", false},
      {"http://img.example/a b.png", false},
      {"file:///etc/hostname", false},
      {"javascript:alert(1)", false},
      {"/images/a.png", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BridgeOrigin::isWebAddress(c.url), c.web) << c.url;
    EXPECT_EQ(BridgeOrigin::isWebAddress(c.url), kit::URLComponents::isWebAddress(c.url)) << c.url;
  }
}

}  // namespace
}  // namespace mirthly
