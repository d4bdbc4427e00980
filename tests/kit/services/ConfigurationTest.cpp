/*
 * Tests Configuration: a key registry shared across the process that other parts extend with
 * registerKeys, values checked against each key's kind, text and file loading that reports bad
 * lines and goes on, command-line flags that take known keys and pass the rest through, and
 * describe() output that masks secrets. The sample keys are registered once before any test, and
 * each test gets its own Configuration and TestHome.
 */
#include "kit/services/Configuration.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/testing/TestHome.h"

namespace kit {
namespace {

// Keys of a part outside kit/services, as the app registers its own.
const std::vector<Configuration::Key> kOutsideKeys = {
    {"sample_host", "http://127.0.0.1:8080", Configuration::Kind::Host, false, "a host"},
    {"sample_web_host", "http://127.0.0.1:8080", Configuration::Kind::Host, false, "a web host"},
    {"sample_account", "kefu", Configuration::Kind::Text, false, "an account"},
};

class ConfigurationTest : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, so every Configuration made in them knows the sample keys.
  static void SetUpTestSuite() { Configuration::registerKeys(kOutsideKeys); }
  testing::TestHome home;
  Configuration config;
};

TEST_F(ConfigurationTest, EveryDefaultIsAValidValueOfItsKind) {
  // A default that its own key would refuse would make a fresh install misbehave silently.
  for (const auto& key : Configuration::keys()) {
    std::string error;
    // A refused value makes set return false and fill error with the reason.
    EXPECT_TRUE(config.set(key.name, key.defaultValue, &error)) << key.name << ": " << error;
    EXPECT_FALSE(key.help.empty()) << key.name;
  }
  EXPECT_EQ(config.value("sample_host"), "http://127.0.0.1:8080");
  EXPECT_TRUE(config.boolValue("wechat_installed"));
  EXPECT_EQ(config.value("share_result"), "success");
  EXPECT_DOUBLE_EQ(config.numberValue("splash_duration"), 5);
  // The analytics channel's default is empty, and that counts as a valid value.
  EXPECT_EQ(config.analyticsChannel(), "");
  // No secret is built in.
  for (const auto& key : Configuration::keys()) {
    if (key.secret) {
      EXPECT_EQ(key.defaultValue, "") << key.name;
    }
  }
}

TEST_F(ConfigurationTest, KeysRegisteredLaterServeEveryConfigurationAndKeepTheirFirstEntry) {
  // The registry lives as long as the process, so a run repeated in the same process
  // (--gtest_repeat) registers a name of its own each time.
  static int run = 0;
  // A fresh name on each repetition keeps the checks from seeing entries left by an earlier run.
  const std::string name = "later_host_" + std::to_string(++run);
  Configuration early;
  const std::vector<Configuration::Key> later = {
      {name, "http://later.test", Configuration::Kind::Host, false, "registered late"},
      {"sample_host", "http://other.test", Configuration::Kind::Text, false, "a second entry"},
  };
  // Before registration the name is unknown, so set refuses it.
  EXPECT_FALSE(early.set(name, "http://x.test"));
  Configuration::registerKeys(later);
  // Registering the same list twice must still leave one entry of the name, as counted below.
  Configuration::registerKeys(later);

  // A configuration made before the keys came knows them, with their defaults and kinds.
  EXPECT_EQ(early.value(name), "http://later.test");
  // The trailing slash is dropped from a stored host.
  EXPECT_TRUE(early.set(name, "http://x.test/"));
  EXPECT_EQ(early.value(name), "http://x.test");
  // The first entry of a name holds: still a host, still its first default.
  EXPECT_EQ(early.value("sample_host"), "http://127.0.0.1:8080");
  // sample_host keeps the Host kind from its first registration, so text that is no address is
  // refused.
  EXPECT_FALSE(early.set("sample_host", "not an address"));
  size_t entries = 0;
  for (const auto& key : Configuration::keys()) entries += key.name == name ? 1 : 0;
  EXPECT_EQ(entries, 1u);
  // describe lists each key as "name = value" on its own line.
  EXPECT_NE(early.describe().find(name + " = http://x.test\n"), std::string::npos);
  // A flag is the key name with underscores turned into dashes, e.g. later_host_1 becomes
  // --later-host-1.
  const auto rest =
      early.applyArguments({"--later-host-" + std::to_string(run) + "=http://flag.test"});
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(early.value(name), "http://flag.test");

  // Back to the default, alone or with every other key.
  early.unset(name);
  // unset returns one key to its default; reset does the same for every key.
  EXPECT_EQ(early.value(name), "http://later.test");
  early.set(name, "http://y.test");
  early.reset();
  EXPECT_EQ(early.value(name), "http://later.test");
}

TEST_F(ConfigurationTest, FileLinesApplyAndBadLinesAreReportedWithoutStoppingTheRest) {
  std::vector<std::string> errors;
  // CR LF endings, blank lines, comments after '#', spaces round '=' and an empty value are all
  // accepted. Values are normalised: "no" is false, "Cancel" becomes "cancel" and trailing slashes
  // are dropped from hosts.
  config.loadText(
      "# deployment\r\n"
      "\n"
      "sample_host = https://api.example.test/   # trailing slash dropped\r\n"
      "sample_web_host=http://img.example.test//\n"
      "  wechat_installed =  no\n"
      "share_result = Cancel\n"
      "push_access_id = 4294967295\n"
      "splash_duration = 2.5\n"
      "weibo_redirect_url = http://web.example.test/sina/callback#top\n"
      "analytics_channel =\n"
      "no_such_key = 1\n"
      "qq_installed = maybe\n"
      "sample_host = ftp://nope\n"
      "just text\n",
      &errors);
  // Both trailing slashes are dropped.
  EXPECT_EQ(config.value("sample_web_host"), "http://img.example.test");
  EXPECT_FALSE(config.boolValue("wechat_installed"));
  EXPECT_EQ(config.value("share_result"), "cancel");
  EXPECT_EQ(config.pushAccessId(), 4294967295u);
  EXPECT_DOUBLE_EQ(config.numberValue("splash_duration"), 2.5);
  EXPECT_EQ(config.weiboRedirectUrl(), "http://web.example.test/sina/callback#top");
  EXPECT_EQ(config.analyticsChannel(), "");
  // Refused lines keep the defaults.
  EXPECT_TRUE(config.boolValue("qq_installed"));
  EXPECT_EQ(config.value("sample_host"), "https://api.example.test");
  // Errors come in line order: 11 unknown key, 12 a bad boolean, 13 a bad host, 14 a line without
  // '='.
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find("line 11"), std::string::npos);
  EXPECT_NE(errors[0].find("no_such_key"), std::string::npos);
  EXPECT_NE(errors[1].find("qq_installed"), std::string::npos);
  EXPECT_NE(errors[2].find("sample_host"), std::string::npos);
  EXPECT_NE(errors[3].find("line 14"), std::string::npos);
}

TEST_F(ConfigurationTest, ValuesOfTheWrongKindAreRefused) {
  struct Case {
    const char* key;
    const char* value;
    bool accepted;
  };
  // push_access_id takes whole numbers from 0 to 4294967295 (accepted by the file test), so
  // 4294967296 is refused. splash_duration must be a non-negative number.
  const Case cases[] = {
      {"push_access_id", "4294967296", false}, {"push_access_id", "-1", false},
      {"push_access_id", "12a", false},        {"push_access_id", "2200001234", true},
      {"splash_duration", "-1", false},        {"splash_duration", "nan", false},
      {"splash_duration", "0", true},          {"share_result", "maybe", false},
      {"wechat_user_result", "fail", true},    {"sample_host", "127.0.0.1", false},
      {"sample_host", "http://", false},       {"sample_host", "https:///x", false},
      {"sample_host", "http://a b", false},    {"sample_host", "http://[::1]:9/", true},
      {"ad_banner_unit", "unit\x01", false},   {"sample_account", "客服小明", true},
  };
  for (const Case& c : cases) {
    // A fresh configuration per case, so a refused value is compared against the untouched
    // default.
    Configuration fresh;
    const std::string before = fresh.value(c.key);
    EXPECT_EQ(fresh.set(c.key, c.value), c.accepted) << c.key << " = " << c.value;
    if (!c.accepted) {
      EXPECT_EQ(fresh.value(c.key), before) << c.key;
    }
  }
}

TEST_F(ConfigurationTest, FlagsOverrideTheFileWhereverTheyStandAndOtherArgumentsPassThrough) {
  const auto file = home.path() / "mirthly.conf";
  std::ofstream(file) << "sample_host = http://file.test\nsample_web_host = http://file-web.test\n";
  std::vector<std::string> errors;
  // A flag can take its value as the next argument or after '='. --config loads the file where it
  // stands, yet the earlier --sample-host still wins over the file's line. Unknown flags pass
  // through with their values, and --share-result with no value is an error.
  const auto rest = config.applyArguments(
      {"--sample-host", "http://flag.test", "--headless", "--config", file.string(),
       "--qq-installed=false", "--tour", "a.tour", "--share-result"},
      &errors);
  EXPECT_EQ(config.value("sample_host"), "http://flag.test");
  EXPECT_EQ(config.value("sample_web_host"), "http://file-web.test");
  EXPECT_FALSE(config.boolValue("qq_installed"));
  EXPECT_EQ(rest, (std::vector<std::string>{"--headless", "--tour", "a.tour"}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("--share-result"), std::string::npos);

  std::vector<std::string> missing;
  // A missing file makes loadFile return false with one error.
  EXPECT_FALSE(config.loadFile(home.path() / "absent.conf", &missing));
  EXPECT_EQ(missing.size(), 1u);
}

TEST_F(ConfigurationTest, SecretsAreMaskedAndNeverQuotedInErrors) {
  const std::string secret = "s3cr3t-value-123";
  ASSERT_TRUE(config.set("wechat_app_secret", secret));
  ASSERT_TRUE(config.set("push_access_key", secret));
  ASSERT_TRUE(config.set("wechat_app_id", "wx1234"));
  const std::string shown = config.describe();
  EXPECT_EQ(shown.find(secret), std::string::npos);
  // A set secret is shown as asterisks and an empty one as "(empty)", while the accessor still
  // returns the raw value.
  EXPECT_NE(shown.find("wechat_app_secret = ********"), std::string::npos);
  EXPECT_NE(shown.find("qq_app_key = (empty)"), std::string::npos);
  EXPECT_NE(shown.find("wechat_app_id = wx1234"), std::string::npos);
  EXPECT_EQ(config.wechatAppSecret(), secret);

  // A secret with a stray control character is refused without echoing it.
  std::string error;
  // The error text leaves out the refused value.
  EXPECT_FALSE(config.set("qq_app_key", secret + "\x07", &error));
  EXPECT_EQ(error.find(secret), std::string::npos);
  std::vector<std::string> errors;
  // A line with a bad number is reported without quoting the value, whatever key it is for.
  config.loadText("push_access_id = " + secret + "\n", &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].find(secret), std::string::npos);
}

}  // namespace
}  // namespace kit
