#pragma once
// The demo content server as tests outside the server's own use it, knowing nothing of the app:
// started quiet on a free loopback port, driven through its test-control endpoints, its request
// log read back, and the manual clock moved until what a test asked of it has come back. kit's
// tests use it as it is; the app's tests use DemoServerFixture, which also points the app's
// hosts at it.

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

class LoopbackDemoServer {
 public:
  LoopbackDemoServer();
  ~LoopbackDemoServer();
  LoopbackDemoServer(const LoopbackDemoServer&) = delete;
  LoopbackDemoServer& operator=(const LoopbackDemoServer&) = delete;

  // Starts the server with its console off on `port` (0: a free one); false when it could not
  // bind the port.
  bool start(int port = 0);
  // Stops serving; the destructor does it too.
  void stop();
  bool running() const;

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
  // The SMS code the server last sent to `phone`, read where a tester reads it ("/__sms");
  // empty when none was sent or the answer cannot be read.
  std::string smsCode(const std::string& phone) const;

  // Runs the main loop (answers arrive on real time) and moves the manual clock by `step` a
  // turn, laying `window` out before each look, until `done` or `seconds` of clock time went by;
  // whether `done` came.
  static bool runUntil(kit::testing::TestHome& home, kit::Window& window,
                       const std::function<bool()>& done, double seconds, double step = 0.05);
  // Runs the main loop a frame of the manual clock (1/60 s) at a time until `done` or
  // `realSeconds` of real time went by, then lays `window` out: for what takes real time to
  // come (pictures, the page's own loads) however few frames of the clock it needs.
  static bool runFramesUntil(kit::testing::TestHome& home, kit::Window& window,
                             const std::function<bool()>& done, double realSeconds = 60);
  // Lets `seconds` of clock time go by the same way as runUntil, then lays `window` out.
  static void settle(kit::testing::TestHome& home, kit::Window& window, double seconds,
                     double step = 0.05);

 private:
  std::unique_ptr<server::DemoServer> server_;
};

}  // namespace testing
}  // namespace mirthly
