#include "tests/support/DemoServerFixture.h"

#include <httplib.h>

#include <chrono>

#include "common/MirthlyManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Window.h"
#include "server/DemoServer.h"

namespace mirthly::testing {

DemoServerFixture::DemoServerFixture() = default;

DemoServerFixture::~DemoServerFixture() { stop(); }

bool DemoServerFixture::start(Hosts hosts, int port) {
  server::DemoServerOptions options;
  options.port = port;
  options.console = nullptr;
  server_ = std::make_unique<server::DemoServer>(options);
  if (!server_->start()) {
    server_.reset();
    return false;
  }
  if (hosts == Hosts::PointHere) pointHostsAtServer();
  return true;
}

void DemoServerFixture::stop() {
  if (server_) server_->stop();
}

bool DemoServerFixture::running() const { return server_ && server_->port() != 0; }

void DemoServerFixture::pointHostsAtServer() const {
  for (const char* key : {"api_host", "web_host", "image_host", "update_host"}) {
    kit::Configuration::shared().set(key, baseUrl());
  }
  MirthlyManager::setApiHost(baseUrl());
}

int DemoServerFixture::port() const { return server_ ? server_->port() : 0; }

std::string DemoServerFixture::baseUrl() const { return server_ ? server_->baseUrl() : ""; }

::testing::AssertionResult DemoServerFixture::post(const std::string& path,
                                                   const kit::Json& command) const {
  httplib::Client client("127.0.0.1", port());
  auto answer = client.Post(path, command.dump(), "application/json");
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

std::vector<kit::Json> DemoServerFixture::requestLog() const {
  httplib::Client client("127.0.0.1", port());
  auto answer = client.Get("/__log");
  std::vector<kit::Json> out;
  if (!answer) return out;
  const kit::Json log = kit::Json::parse(answer->body, nullptr, false);
  if (!log.is_array()) return out;
  for (const kit::Json& entry : log) out.push_back(entry);
  return out;
}

std::vector<kit::Json> DemoServerFixture::requestsTo(const std::string& path) const {
  std::vector<kit::Json> out;
  for (const kit::Json& entry : requestLog()) {
    if (entry.is_object() && entry.value("path", "") == path) out.push_back(entry);
  }
  return out;
}

bool DemoServerFixture::runUntil(kit::testing::TestHome& home, kit::Window& window,
                                 const std::function<bool()>& done, double seconds, double step) {
  for (double t = 0; t < seconds; t += step) {
    window.layoutPass();
    if (done()) return true;
    kit::RunLoop::main().runUntil(done, 0.02);
    home.advance(step);
  }
  window.layoutPass();
  return done();
}

bool DemoServerFixture::runFramesUntil(kit::testing::TestHome& home, kit::Window& window,
                                       const std::function<bool()>& done, double realSeconds) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(realSeconds)) {
      return false;
    }
    kit::RunLoop::main().runUntil(done, 0.01);
    home.advance(1.0 / 60);
  }
  window.layoutPass();
  return true;
}

void DemoServerFixture::settle(kit::testing::TestHome& home, kit::Window& window, double seconds,
                               double step) {
  for (double t = 0; t < seconds; t += step) {
    kit::RunLoop::main().runUntil([] { return false; }, 0.005);
    home.advance(step);
  }
  window.layoutPass();
}

}  // namespace mirthly::testing
