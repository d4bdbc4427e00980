/*
 * Runs a demo server on loopback and lets tests reach it over plain HTTP on its port: control
 * posts, the request log, and sent SMS codes. The static helpers drive a test's main loop and
 * manual clock, laying the window out so done-predicates see current layout. Starting must precede
 * any HTTP helper.
 */
#include "tests/support/LoopbackDemoServer.h"

#include <httplib.h>

#include <chrono>

#include "kit/foundation/RunLoop.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Window.h"
#include "server/DemoServer.h"

namespace mirthly::testing {

LoopbackDemoServer::LoopbackDemoServer() = default;

LoopbackDemoServer::~LoopbackDemoServer() { stop(); }

bool LoopbackDemoServer::start(int port) {
  server::DemoServerOptions options;
  options.port = port;
  options.console = nullptr;
  server_ = std::make_unique<server::DemoServer>(options);
  if (!server_->start()) {
    // Dropped on failure, so running(), port() and baseUrl() then report 0 and "" as if never
    // started.
    server_.reset();
    return false;
  }
  return true;
}

void LoopbackDemoServer::stop() {
  // The server object is kept, so server() stays usable after stopping.
  if (server_) server_->stop();
}

// A zero port counts as not serving even while a server object exists.
bool LoopbackDemoServer::running() const { return server_ && server_->port() != 0; }

int LoopbackDemoServer::port() const { return server_ ? server_->port() : 0; }

std::string LoopbackDemoServer::baseUrl() const { return server_ ? server_->baseUrl() : ""; }

::testing::AssertionResult LoopbackDemoServer::post(const std::string& path,
                                                    const kit::Json& command) const {
  httplib::Client client("127.0.0.1", port());
  auto answer = client.Post(path, command.dump(), "application/json");
  // No answer at all means a transport error, such as a refused connection, which httplib names.
  if (!answer) {
    return ::testing::AssertionFailure()
           << path << " not answered: " << httplib::to_string(answer.error());
  }
  if (answer->status != 200) {
    return ::testing::AssertionFailure()
           << path << " answered " << answer->status << ": " << answer->body;
  }
  return ::testing::AssertionSuccess();
}

std::vector<kit::Json> LoopbackDemoServer::requestLog() const {
  httplib::Client client("127.0.0.1", port());
  auto answer = client.Get("/__log");
  std::vector<kit::Json> out;
  if (!answer) return out;
  // Parsed without exceptions, so a malformed body gives a non-array value and an empty result.
  const kit::Json log = kit::Json::parse(answer->body, nullptr, false);
  if (!log.is_array()) return out;
  for (const kit::Json& entry : log) out.push_back(entry);
  return out;
}

std::vector<kit::Json> LoopbackDemoServer::requestsTo(const std::string& path) const {
  std::vector<kit::Json> out;
  for (const kit::Json& entry : requestLog()) {
    // Entries that are not objects are skipped, and one without "path" compares as "".
    if (entry.is_object() && entry.value("path", "") == path) out.push_back(entry);
  }
  return out;
}

std::string LoopbackDemoServer::smsCode(const std::string& phone) const {
  httplib::Client client("127.0.0.1", port());
  auto answer = client.Get("/__sms?phone=" + phone);
  if (!answer || answer->status != 200) return "";
  const kit::Json sent = kit::Json::parse(answer->body, nullptr, false);
  if (!sent.is_object()) return "";
  const auto code = sent.find("code");
  // A missing or non-string "code" yields "", the same as no SMS.
  return code != sent.end() && code->is_string() ? code->get<std::string>() : "";
}

bool LoopbackDemoServer::runUntil(kit::testing::TestHome& home, kit::Window& window,
                                  const std::function<bool()>& done, double seconds, double step) {
  // Each turn lays out, checks, pumps real events for up to 20 ms, then advances the clock; with
  // seconds 1 and step 0.05 that is about 20 turns.
  for (double t = 0; t < seconds; t += step) {
    window.layoutPass();
    if (done()) return true;
    kit::RunLoop::main().runUntil(done, 0.02);
    home.advance(step);
  }
  // A last check after the final advance, so an answer arriving on the last turn still counts.
  window.layoutPass();
  return done();
}

bool LoopbackDemoServer::runFramesUntil(kit::testing::TestHome& home, kit::Window& window,
                                        const std::function<bool()>& done, double realSeconds) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    // The limit is wall time, while the clock moves only one 60 Hz frame per turn.
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(realSeconds)) {
      return false;
    }
    kit::RunLoop::main().runUntil(done, 0.01);
    home.advance(1.0 / 60);
  }
  window.layoutPass();
  return true;
}

void LoopbackDemoServer::settle(kit::testing::TestHome& home, kit::Window& window, double seconds,
                                double step) {
  for (double t = 0; t < seconds; t += step) {
    // A predicate that never holds makes each turn pump events for the full 5 ms.
    kit::RunLoop::main().runUntil([] { return false; }, 0.005);
    home.advance(step);
  }
  window.layoutPass();
}

}  // namespace mirthly::testing
