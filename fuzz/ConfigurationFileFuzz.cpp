// The configuration file (mirthly.conf, `key = value` lines) as the shell reads it at start:
// any bytes load without a crash, every key then reads as its default or a value of its kind
// (hosts stay web addresses without a trailing "/"), and the description that may be logged
// never shows a secret.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/AppConfiguration.h"
#include "kit/net/URLComponents.h"
#include "kit/services/Configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (mirthly::AppConfiguration::registerKeys(), true);
  (void)registered;
  kit::Configuration& configuration = kit::Configuration::shared();
  // The file's text as loadFile() hands it on, read from memory.
  std::vector<std::string> errors;
  configuration.loadText(std::string_view(reinterpret_cast<const char*>(data), size), &errors);

  const std::string described = configuration.describe();
  for (const kit::Configuration::Key& key : kit::Configuration::keys()) {
    const std::string value = configuration.value(key.name);
    (void)configuration.boolValue(key.name);
    (void)configuration.numberValue(key.name);
    if (key.kind == kit::Configuration::Kind::Host &&
        (!kit::URLComponents::isWebAddress(value) || value.back() == '/')) {
      __builtin_trap();
    }
    // A secret that is itself the mask the description shows for every secret reveals nothing.
    if (key.secret && !value.empty() && value != "********" &&
        described.find(key.name + " = " + value + "\n") != std::string::npos) {
      __builtin_trap();
    }
  }
  for (const std::string& host :
       {mirthly::AppConfiguration::apiHost(), mirthly::AppConfiguration::webHost(),
        mirthly::AppConfiguration::imageHost(), mirthly::AppConfiguration::updateHost()}) {
    if (!kit::URLComponents::isWebAddress(host)) __builtin_trap();
  }
  (void)mirthly::AppConfiguration::customerServiceAccount();
  (void)configuration.pushAccessId();
  // Emptied again before the run ends: values kept for the next input would make runs that load
  // more than the last one look like leaks, each then run again and the heap scanned.
  configuration.reset();
  return 0;
}
