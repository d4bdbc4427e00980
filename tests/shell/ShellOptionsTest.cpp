/*
 * Checks ShellOptions::parse, which takes the arguments, a Configuration and an error list. It
 * returns an empty result with errors on refusal. Its own flags become fields, while the rest are
 * written into the configuration under underscored keys. It accepts both "--flag value" and
 * "--flag=value". DemoHosts::pointConfiguration is checked for which host keys it rewrites.
 */
#include "shell/ShellOptions.h"

#include <fstream>

#include <gtest/gtest.h>

#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "shell/DemoHosts.h"

namespace mirthly::shell {
namespace {

using Status = kit::Reachability::NetworkStatus;

// "cellular" maps to ReachableViaWWAN. The stored api_host loses the given trailing slash.
TEST(ShellOptionsTest, ReadsOwnFlagsAndPassesTheRestToTheConfiguration) {
  kit::Configuration config;
  std::vector<std::string> errors;
  const auto options =
      ShellOptions::parse({"--home", "/srv/mirthly-home", "--screen=414x736", "--network",
                           "cellular", "--headless", "--tour", "a.tour", "--out=snaps",
                           "--api-host", "http://10.0.0.2:9000/", "--splash-duration=2"},
                          config, errors);
  ASSERT_TRUE(options) << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(options->home, std::filesystem::path("/srv/mirthly-home"));
  ASSERT_TRUE(options->screen);
  EXPECT_DOUBLE_EQ(options->screen->width, 414);
  EXPECT_DOUBLE_EQ(options->screen->height, 736);
  EXPECT_EQ(options->network, Status::ReachableViaWWAN);
  EXPECT_TRUE(options->headless);
  EXPECT_EQ(options->tour, "a.tour");
  EXPECT_EQ(options->out, "snaps");
  EXPECT_TRUE(options->apiHostGiven());
  EXPECT_EQ(config.value("api_host"), "http://10.0.0.2:9000");
  EXPECT_EQ(config.value("splash_duration"), "2");
}

// Only the first error is checked, and only for containing the fragment. The "--headless needs"
// case gives --tour but no --out. An ftp scheme for --api-host is refused with an error naming the
// api_host key.
TEST(ShellOptionsTest, RefusesWhatItDoesNotUnderstand) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--screen", "375"}, "--screen"},
      {{"--screen", "10x10"}, "--screen"},
      {{"--screen", "375x-667"}, "--screen"},
      {{"--network", "5g"}, "--network"},
      {{"--home"}, "--home: missing value"},
      {{"--headless", "--tour", "t"}, "--headless needs"},
      {{"--out", "o"}, "--tour and --out go with --headless"},
      {{"--fly"}, "--fly: unknown argument"},
      {{"--api-host", "ftp://x"}, "api_host"},
  };
  for (const Case& c : cases) {
    kit::Configuration config;
    std::vector<std::string> errors;
    EXPECT_FALSE(ShellOptions::parse(c.args, config, errors)) << c.args.front();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find(c.error), std::string::npos) << errors.front();
  }
}

// A '#' line in the file is skipped. The bare parse reuses the same configuration, which still
// holds api_host, yet reports no host given. apiHostGiven therefore follows that parse's own
// inputs, not what the configuration holds.
TEST(ShellOptionsTest, ApiHostNamedInTheConfigFileCounts) {
  kit::testing::TestHome home;
  const auto file = home.path() / "mirthly.conf";
  std::ofstream(file) << "# servers\napi_host = http://192.168.1.5:8080\n";
  kit::Configuration config;
  std::vector<std::string> errors;
  const auto options = ShellOptions::parse({"--config", file.string()}, config, errors);
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->apiHostGiven());
  EXPECT_EQ(config.value("api_host"), "http://192.168.1.5:8080");

  const auto bare = ShellOptions::parse({}, config, errors);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->apiHostGiven());
}

// A local address named in the third argument keeps its value, and a non-local host is untouched.
// The other keys get the demo base, with a trailing slash or an image path added where the key
// needs one.
TEST(DemoHostsTest, MovesOnlyUnnamedLocalAddressesToTheDemoServer) {
  kit::Configuration config;
  config.set("image_host", "http://img.example.com");
  config.set("update_host", "http://127.0.0.1:8080");
  DemoHosts::pointConfiguration(config, "http://127.0.0.1:40123", {"update_host"});

  EXPECT_EQ(config.value("api_host"), "http://127.0.0.1:40123");
  EXPECT_EQ(config.value("web_host"), "http://127.0.0.1:40123");
  EXPECT_EQ(config.value("weibo_redirect_url"), "http://127.0.0.1:40123/");
  EXPECT_EQ(config.value("wechat_demo_icon"), "http://127.0.0.1:40123/images/avatar.png");
  EXPECT_EQ(config.value("image_host"), "http://img.example.com");  // another host stays
  EXPECT_EQ(config.value("update_host"), "http://127.0.0.1:8080");  // named by the member: stays
}

}  // namespace
}  // namespace mirthly::shell
