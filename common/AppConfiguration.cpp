#include "common/AppConfiguration.h"

#include "kit/services/Configuration.h"

namespace mirthly {

namespace {

// The demo content server's address when it runs on its default port; the shell points every
// value still on it at the server it starts itself.
constexpr const char* kLocal = "http://127.0.0.1:8080";

std::string value(const char* key) {
  AppConfiguration::registerKeys();
  return kit::Configuration::shared().value(key);
}

// Also at load, so a value set before any of the calls above finds its key.
[[maybe_unused]] const bool registered = (AppConfiguration::registerKeys(), true);

}  // namespace

void AppConfiguration::registerKeys() {
  using K = kit::Configuration::Kind;
  static const bool once = [] {
    kit::Configuration::registerKeys({
        {"api_host", kLocal, K::Host, false, "content server API base address"},
        {"web_host", kLocal, K::Host, false, "web host of the invitation and login pages"},
        {"image_host", kLocal, K::Host, false, "image host prefixed to picture paths"},
        {"update_host", kLocal, K::Host, false, "host of /update/ios/versioninfo.json"},
        {"customer_service_account", "mirthly_kefu", K::Text, false,
         "customer-service WeChat account shown on the contact card"},
    });
    return true;
  }();
  (void)once;
}

std::string AppConfiguration::apiHost() { return value("api_host"); }
std::string AppConfiguration::webHost() { return value("web_host"); }
std::string AppConfiguration::imageHost() { return value("image_host"); }
std::string AppConfiguration::updateHost() { return value("update_host"); }
std::string AppConfiguration::customerServiceAccount() { return value("customer_service_account"); }

}  // namespace mirthly
