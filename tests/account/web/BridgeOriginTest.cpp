#include "account/BridgeOrigin.h"

#include <gtest/gtest.h>

#include <string>

#include "common/MirthlyManager.h"
#include "kit/net/URLComponents.h"
#include "kit/services/Configuration.h"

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

// Test servers all listen on 127.0.0.1, so only the host tells a page of another server on the
// same port from the content server's own.
TEST(BridgeOriginTest, OnlyThePagesOfTheApiAndWebHostsThemselvesAreTheServers) {
  const std::string api = "http://127.0.0.1:18080";
  const std::string web = "http://127.0.0.1:18090";
  ASSERT_TRUE(MirthlyManager::setApiHost(api));
  ASSERT_TRUE(kit::Configuration::shared().set("web_host", web));

  struct Case {
    std::string page;
    bool apiPage;
    bool serverPage;
  };
  const Case cases[] = {
      {api + "/Invite/index?id=3#top", true, true},
      {api, true, true},
      {web + "/Login/index.html", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BridgeOrigin::isApiPage(c.page), c.apiPage) << c.page;
    EXPECT_EQ(BridgeOrigin::isServerPage(c.page), c.serverPage) << c.page;
  }
  // Neither host's port under another name or scheme, nor its host on another port or none.
  for (const std::string port : {"18080", "18090"}) {
    const std::string otherPort = std::to_string(std::stoi(port) + 1);
    const std::string pages[] = {
        "http://localhost:" + port + "/",
        "http://127.0.0.2:" + port + "/",
        "http://evil.test:" + port + "/",
        "http://127.0.0.1.evil.test:" + port + "/",
        "https://127.0.0.1:" + port + "/",
        "http://127.0.0.1:" + otherPort + "/",
        "http://127.0.0.1/",
    };
    for (const std::string& page : pages) {
      EXPECT_FALSE(BridgeOrigin::isApiPage(page)) << page;
      EXPECT_FALSE(BridgeOrigin::isServerPage(page)) << page;
    }
  }

  MirthlyManager::setApiHost("");
  kit::Configuration::shared().unset("web_host");
}

}  // namespace
}  // namespace mirthly
