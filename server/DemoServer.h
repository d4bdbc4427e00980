#pragma once
// The demo content server: every endpoint of the content server, the image host, the hosted
// web pages, the share pages and the update manifest on one loopback port, with sample content
// and all state in memory for one run. Used by the `mirthly-server` executable, by the shell
// when no API host is given, and in-process by end-to-end tests, which also drive its
// test-control endpoints ("/__control", "/__log", "/__publish", "/__sms").

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "server/ConnectionLimits.h"
#include "server/UploadStore.h"

namespace mirthly::server {

class DemoHttpServer;
class ServerState;

struct DemoServerOptions {
  // 0 picks a free port.
  int port = 0;
  // Receives the console lines: the address once started, and each SMS code sent (the demo's
  // only SMS channel). Null keeps the server quiet. By default the lines go to standard output.
  std::function<void(const std::string&)> console = printLine;
  // Connections served at once, each on a thread of its own (tests ask for fewer).
  size_t connectionThreads = 512;
  // How long a client may take over its request (tests ask for less).
  ConnectionLimits limits;
  // The bytes of uploaded pictures kept at most; an upload beyond them is refused (507).
  size_t uploadBytes = UploadStore::kDefaultLimit;

  static void printLine(const std::string& line);
};

class DemoServer {
 public:
  explicit DemoServer(DemoServerOptions options = {});
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own; false when the port cannot be bound
  // or the server was started before.
  bool start();
  // The bound port (0 before a successful start).
  int port() const { return port_; }
  // "http://127.0.0.1:PORT".
  std::string baseUrl() const;
  // Stops serving and waits for running requests; delays in progress end at once.
  void stop();

  // The last SMS code sent to the phone in this run.
  std::optional<std::string> lastSmsCode(const std::string& phone);

 private:
  void installHooks();

  DemoServerOptions options_;
  std::unique_ptr<ServerState> state_;
  std::unique_ptr<DemoHttpServer> http_;
  std::thread thread_;
  int port_ = 0;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace mirthly::server
