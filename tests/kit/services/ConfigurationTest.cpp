#include "kit/services/Configuration.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/testing/TestHome.h"

namespace kit {
namespace {

class ConfigurationTest : public ::testing::Test {
 protected:
  testing::TestHome home;
  Configuration config;
};

TEST_F(ConfigurationTest, EveryDefaultIsAValidValueOfItsKind) {
  // A default that its own key would refuse would make a fresh install misbehave silently.
  for (const auto& key : Configuration::keys()) {
    std::string error;
    EXPECT_TRUE(config.set(key.name, key.defaultValue, &error)) << key.name << ": " << error;
    EXPECT_FALSE(key.help.empty()) << key.name;
  }
  EXPECT_EQ(config.apiHost(), "http://127.0.0.1:8080");
  EXPECT_TRUE(config.boolValue("wechat_installed"));
  EXPECT_EQ(config.value("share_result"), "success");
  EXPECT_DOUBLE_EQ(config.numberValue("splash_duration"), 5);
  EXPECT_EQ(config.analyticsChannel(), "");
  // No secret is built in.
  for (const auto& key : Configuration::keys()) {
    if (key.secret) {
      EXPECT_EQ(key.defaultValue, "") << key.name;
    }
  }
}

TEST_F(ConfigurationTest, TheExampleFileListsEveryKeyWithItsDefault) {
  std::ifstream in(std::filesystem::path(MIRTHLY_SOURCE_DIR) / "mirthly.conf.example");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  // Every key once, with a value differing from its default, then the example over it: any key
  // the example forgets or gives another default keeps the odd value and shows up here.
  for (const auto& key : Configuration::keys()) {
    if (key.kind == Configuration::Kind::Boolean) {
      config.set(key.name, key.defaultValue == "true" ? "false" : "true");
    } else if (key.kind == Configuration::Kind::Host || key.kind == Configuration::Kind::Address) {
      config.set(key.name, "http://elsewhere.test");
    } else if (key.kind == Configuration::Kind::Choice) {
      config.set(key.name, "fail");
    } else {
      config.set(key.name, "7");
    }
  }
  std::vector<std::string> errors;
  config.loadText(text.str(), &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  Configuration defaults;
  for (const auto& key : Configuration::keys()) {
    EXPECT_EQ(config.value(key.name), defaults.value(key.name)) << key.name;
  }
}

TEST_F(ConfigurationTest, FileLinesApplyAndBadLinesAreReportedWithoutStoppingTheRest) {
  std::vector<std::string> errors;
  config.loadText(
      "# deployment\r\n"
      "\n"
      "api_host = https://api.example.test/   # trailing slash dropped\r\n"
      "image_host=http://img.example.test//\n"
      "  wechat_installed =  no\n"
      "share_result = Cancel\n"
      "push_access_id = 4294967295\n"
      "splash_duration = 2.5\n"
      "weibo_redirect_url = http://web.example.test/sina/callback#top\n"
      "analytics_channel =\n"
      "no_such_key = 1\n"
      "qq_installed = maybe\n"
      "update_host = ftp://nope\n"
      "just text\n",
      &errors);
  EXPECT_EQ(config.apiHost(), "https://api.example.test");
  EXPECT_EQ(config.imageHost(), "http://img.example.test");
  EXPECT_FALSE(config.boolValue("wechat_installed"));
  EXPECT_EQ(config.value("share_result"), "cancel");
  EXPECT_EQ(config.pushAccessId(), 4294967295u);
  EXPECT_DOUBLE_EQ(config.numberValue("splash_duration"), 2.5);
  EXPECT_EQ(config.weiboRedirectUrl(), "http://web.example.test/sina/callback#top");
  EXPECT_EQ(config.analyticsChannel(), "");
  // Refused lines keep the defaults.
  EXPECT_TRUE(config.boolValue("qq_installed"));
  EXPECT_EQ(config.updateHost(), "http://127.0.0.1:8080");
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find("line 11"), std::string::npos);
  EXPECT_NE(errors[0].find("no_such_key"), std::string::npos);
  EXPECT_NE(errors[1].find("qq_installed"), std::string::npos);
  EXPECT_NE(errors[2].find("update_host"), std::string::npos);
  EXPECT_NE(errors[3].find("line 14"), std::string::npos);
}

TEST_F(ConfigurationTest, ValuesOfTheWrongKindAreRefused) {
  struct Case {
    const char* key;
    const char* value;
    bool accepted;
  };
  const Case cases[] = {
      {"push_access_id", "4294967296", false}, {"push_access_id", "-1", false},
      {"push_access_id", "12a", false},        {"push_access_id", "2200001234", true},
      {"splash_duration", "-1", false},        {"splash_duration", "nan", false},
      {"splash_duration", "0", true},          {"share_result", "maybe", false},
      {"wechat_user_result", "fail", true},    {"api_host", "127.0.0.1", false},
      {"api_host", "http://", false},          {"api_host", "https:///x", false},
      {"api_host", "http://a b", false},       {"api_host", "http://[::1]:9/", true},
      {"ad_banner_unit", "unit\x01", false},   {"customer_service_account", "客服小明", true},
  };
  for (const Case& c : cases) {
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
  std::ofstream(file) << "api_host = http://file.test\nweb_host = http://file-web.test\n";
  std::vector<std::string> errors;
  const auto rest = config.applyArguments(
      {"--api-host", "http://flag.test", "--headless", "--config", file.string(),
       "--qq-installed=false", "--tour", "a.tour", "--share-result"},
      &errors);
  EXPECT_EQ(config.apiHost(), "http://flag.test");
  EXPECT_EQ(config.webHost(), "http://file-web.test");
  EXPECT_FALSE(config.boolValue("qq_installed"));
  EXPECT_EQ(rest, (std::vector<std::string>{"--headless", "--tour", "a.tour"}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("--share-result"), std::string::npos);

  std::vector<std::string> missing;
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
  EXPECT_NE(shown.find("wechat_app_secret = ********"), std::string::npos);
  EXPECT_NE(shown.find("qq_app_key = (empty)"), std::string::npos);
  EXPECT_NE(shown.find("wechat_app_id = wx1234"), std::string::npos);
  EXPECT_EQ(config.wechatAppSecret(), secret);

  // A secret with a stray control character is refused without echoing it.
  std::string error;
  EXPECT_FALSE(config.set("qq_app_key", secret + "\x07", &error));
  EXPECT_EQ(error.find(secret), std::string::npos);
  std::vector<std::string> errors;
  config.loadText("push_access_id = " + secret + "\n", &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].find(secret), std::string::npos);
}

}  // namespace
}  // namespace kit
