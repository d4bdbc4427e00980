#pragma once
// The demo content server run inside the shell when no API host is named: it starts on a free
// loopback port and every server address of the configuration that was not named by a flag or
// the configuration file moves to it (API, web, image and update hosts, and the addresses on
// them such as the Weibo redirect page and the demo avatar).

#include <memory>
#include <set>
#include <string>

namespace kit {
class Configuration;
}

namespace mirthly::server {
class DemoServer;
}

namespace mirthly::shell {

class DemoHosts {
 public:
  DemoHosts();
  ~DemoHosts();
  DemoHosts(const DemoHosts&) = delete;
  DemoHosts& operator=(const DemoHosts&) = delete;

  // Starts the server; false when it cannot listen.
  bool start();
  // "http://127.0.0.1:PORT" once started.
  std::string baseUrl() const;
  void stop();

  // Moves every address of `config` that still points at the built-in local default
  // ("http://127.0.0.1:8080...") and is not in `givenKeys` to `baseUrl`.
  static void pointConfiguration(kit::Configuration& config, const std::string& baseUrl,
                                 const std::set<std::string>& givenKeys);

  static constexpr const char* kBuiltInLocalHost = "http://127.0.0.1:8080";

 private:
  std::unique_ptr<server::DemoServer> server_;
};

}  // namespace mirthly::shell
