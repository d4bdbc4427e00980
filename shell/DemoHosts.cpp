/*
 * Owns a demo server for the shell and points configuration at it. pointConfiguration swaps the
 * built-in local host prefix of each configured value for the server's real base address.
 */
#include "shell/DemoHosts.h"

#include "kit/foundation/Strings.h"
#include "kit/services/Configuration.h"
#include "server/DemoServer.h"

namespace mirthly::shell {

DemoHosts::DemoHosts() : server_(std::make_unique<server::DemoServer>()) {}

// The server is stopped when the hosts go away.
DemoHosts::~DemoHosts() { stop(); }

bool DemoHosts::start() { return server_->start(); }

std::string DemoHosts::baseUrl() const { return server_->baseUrl(); }

void DemoHosts::stop() { server_->stop(); }

void DemoHosts::pointConfiguration(kit::Configuration& config, const std::string& baseUrl,
                                   const std::set<std::string>& givenKeys) {
  const std::string local = kBuiltInLocalHost;
  for (const kit::Configuration::Key& key : kit::Configuration::keys()) {
    // Keys the user gave keep their values.
    if (givenKeys.count(key.name) != 0) continue;
    const std::string value = config.value(key.name);
    // Only the address itself or a path on it: "http://127.0.0.1:80801" is another port.
    if (value == local || kit::hasPrefix(value, local + "/")) {
      config.set(key.name, baseUrl + value.substr(local.size()));
    }
  }
}

}  // namespace mirthly::shell
