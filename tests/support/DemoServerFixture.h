#pragma once
// The demo content server as the app's tests outside the server's own use it: started quiet on
// a free loopback port with the app's hosts pointed at it, driven through its test-control
// endpoints, and the manual clock moved until what the app asked of it has come back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/foundation/Values.h"

namespace kit {
class Window;
namespace testing {
class TestHome;
}
}  // namespace kit

namespace mirthly {
namespace server {
class DemoServer;
}

namespace testing {

class DemoServerFixture {
 public:
  DemoServerFixture();
  ~DemoServerFixture();
  DemoServerFixture(const DemoServerFixture&) = delete;
  DemoServerFixture& operator=(const DemoServerFixture&) = delete;

  // Whether starting points the app's hosts at the server: a second server of a test (another
  // host, one coming back on a port that was down) leaves them as they are.
  enum class Hosts { PointHere, Unchanged };
  // Starts the server with its console off on `port` (0: a free one) and points the hosts at
  // it unless told not to; false when it could not bind the port.
  bool start(Hosts hosts = Hosts::PointHere, int port = 0);
  // Stops serving; the destructor does it too.
  void stop();
  bool running() const;

  // The app's four hosts (API, web pages, pictures, update manifest) and the API host the
  // requests are built with, all at this server: again after anything reset them.
  void pointHostsAtServer() const;

  server::DemoServer& server() const { return *server_; }
  int port() const;
  // "http://127.0.0.1:PORT".
  std::string baseUrl() const;

  // Posts `command` to a control endpoint ("/__control", "/__publish", ...); a failure naming
  // the answer unless the server took it.
  ::testing::AssertionResult post(const std::string& path, const kit::Json& command) const;
  ::testing::AssertionResult control(const kit::Json& command) const {
    return post("/__control", command);
  }
  // Every request the server logged, oldest first; empty when the log cannot be read.
  std::vector<kit::Json> requestLog() const;
  // Those for `path`.
  std::vector<kit::Json> requestsTo(const std::string& path) const;

  // Runs the main loop (answers arrive on real time) and moves the manual clock by `step` a
  // turn, laying `window` out before each look, until `done` or `seconds` of clock time went by;
  // whether `done` came.
  static bool runUntil(kit::testing::TestHome& home, kit::Window& window,
                       const std::function<bool()>& done, double seconds, double step = 0.05);
  // Runs the main loop a frame of the manual clock (1/60 s) at a time until `done` or
  // `realSeconds` of real time went by, then lays `window` out: for what takes real time to
  // come (pictures, the page's own loads) however few frames of the clock it needs.
  static bool runFramesUntil(kit::testing::TestHome& home, kit::Window& window,
                             const std::function<bool()>& done, double realSeconds = 10);
  // Lets `seconds` of clock time go by the same way as runUntil, then lays `window` out.
  static void settle(kit::testing::TestHome& home, kit::Window& window, double seconds,
                     double step = 0.05);

 private:
  std::unique_ptr<server::DemoServer> server_;
};

}  // namespace testing
}  // namespace mirthly
