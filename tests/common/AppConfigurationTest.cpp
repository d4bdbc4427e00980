#include "common/AppConfiguration.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MirthlyManager.h"
#include "kit/services/Configuration.h"

namespace mirthly {
namespace {

using kit::Configuration;

TEST(AppConfigurationTest, TheExampleFileListsEveryKeyWithItsDefault) {
  AppConfiguration::registerKeys();
  std::ifstream in(std::filesystem::path(MIRTHLY_SOURCE_DIR) / "mirthly.conf.example");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  // Every key once, with a value differing from its default, then the example over it: any key
  // the example forgets or gives another default keeps the odd value and shows up here.
  Configuration config;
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

TEST(AppConfigurationTest, TheApiHostLivesInTheConfigurationAlone) {
  Configuration& config = Configuration::shared();
  const std::string byDefault = MirthlyManager::apiHost();
  EXPECT_EQ(byDefault, "http://127.0.0.1:8080");

  // Whichever side changes it, both read the same value.
  ASSERT_TRUE(config.set("api_host", "http://from.config.test"));
  EXPECT_EQ(MirthlyManager::apiHost(), "http://from.config.test");
  EXPECT_EQ(AppConfiguration::apiHost(), "http://from.config.test");
  ASSERT_TRUE(MirthlyManager::setApiHost("http://127.0.0.1:9000/"));
  EXPECT_EQ(config.value("api_host"), "http://127.0.0.1:9000");

  // An address that is none changes nothing; an empty one puts the default back.
  EXPECT_FALSE(MirthlyManager::setApiHost("127.0.0.1:9000"));
  EXPECT_EQ(MirthlyManager::apiHost(), "http://127.0.0.1:9000");
  EXPECT_TRUE(MirthlyManager::setApiHost(""));
  EXPECT_EQ(config.value("api_host"), byDefault);
}

TEST(AppConfigurationTest, TheAppsKeysTakeFlagsLikeTheServicesKeys) {
  Configuration config;
  std::vector<std::string> errors;
  const auto rest =
      config.applyArguments({"--image-host=http://img.test/", "--web-host", "http://web.test",
                             "--update-host", "nope", "--customer-service-account", "客服"},
                            &errors);
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(config.value("image_host"), "http://img.test");
  EXPECT_EQ(config.value("web_host"), "http://web.test");
  EXPECT_EQ(config.value("update_host"), "http://127.0.0.1:8080");
  EXPECT_EQ(config.value("customer_service_account"), "客服");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("update_host"), std::string::npos);
}

}  // namespace
}  // namespace mirthly
