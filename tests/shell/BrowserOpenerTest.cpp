/*
 * Tests BrowserOpener through the launcher it is built with: each test records or counts the
 * argument lists the opener hands it, so what would be started, or refused before starting, shows
 * without running a browser.
 */
#include "shell/BrowserOpener.h"

#include <gtest/gtest.h>

namespace mirthly::shell {
namespace {

TEST(BrowserOpenerTest, HandsWebAddressesOverAsOneArgument) {
  std::vector<std::vector<std::string>> launched;
  BrowserOpener opener([&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });
  // Shell metacharacters are harmless: no shell ever sees the address.
  const std::string tricky = "https://example.com/a?b=1&c=$(id);rm%20-rf|x`id`";
  EXPECT_TRUE(opener.open(tricky));
  EXPECT_TRUE(opener.open("HTTP://example.com"));
  ASSERT_EQ(launched.size(), 2u);
  // The first launch is the command followed by the whole address as one element, its
  // metacharacters untouched.
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", tricky}));
}

TEST(BrowserOpenerTest, RefusesEverythingElse) {
  int launches = 0;
  BrowserOpener opener([&](const std::vector<std::string>&) {
    ++launches;
    return true;
  });
  // Each of these must be refused before the launcher runs, which the zero count below checks.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "weixin://x", "http://",
                          "http://a b", "https://a\nb", "-http://x", "", "httpx://y"}) {
    EXPECT_FALSE(opener.open(url)) << url;
  }
  EXPECT_EQ(launches, 0);
}

TEST(BrowserOpenerTest, ReportsABrowserThatCannotStart) {
  BrowserOpener opener([](const std::vector<std::string>&) { return false; });
  // A launcher returning false turns into open returning false.
  EXPECT_FALSE(opener.open("https://example.com"));
  EXPECT_FALSE(BrowserOpener::spawn({"mirthly-no-such-program-anywhere"}));
}

}  // namespace
}  // namespace mirthly::shell
