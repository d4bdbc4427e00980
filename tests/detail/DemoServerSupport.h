#pragma once
// What the screens' tests against the demo content server share: a quiet server the app talks
// to, and the wait that lets its answers in while the manual clock moves.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "common/MirthlyManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Window.h"
#include "server/DemoServer.h"

namespace mirthly::demotest {

// A demo server on a free port, its console off, with the app's API and picture addresses
// pointed at it; null when it could not start.
inline std::unique_ptr<server::DemoServer> startDemoServer() {
  server::DemoServerOptions options;
  options.console = nullptr;
  auto server = std::make_unique<server::DemoServer>(options);
  if (!server->start()) return nullptr;
  MirthlyManager::setApiHost(server->baseUrl());
  kit::Configuration::shared().set("image_host", server->baseUrl());
  return server;
}

// The fixture `Base` with a demo server of each test's own.
template <class Base>
class WithDemoServer : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    server = startDemoServer();
    ASSERT_TRUE(server);
  }
  void TearDown() override {
    if (server) server->stop();
    Base::TearDown();
  }

  std::unique_ptr<server::DemoServer> server;
};

// Runs the main loop (real time for the network, a frame of the manual clock per turn) until
// `done` or 10 s of real time passed; lays the window out after.
inline bool waitWithFrames(kit::testing::TestHome& home, kit::Window& window,
                           const std::function<bool()>& done) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
    kit::RunLoop::main().runUntil(done, 0.01);
    home.advance(1.0 / 60);
  }
  window.layoutPass();
  return true;
}

}  // namespace mirthly::demotest
