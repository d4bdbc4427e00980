#pragma once
// What the screens' tests against the demo content server share: a server of each test's own,
// and the wait that lets its answers in while the manual clock moves.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kit/testing/TestHome.h"
#include "kit/ui/Window.h"
#include "tests/support/DemoServerFixture.h"

namespace mirthly::demotest {

// The fixture `Base` with a demo server of each test's own, the app's hosts pointed at it.
template <class Base>
class WithDemoServer : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ASSERT_TRUE(server.start());
  }
  void TearDown() override {
    server.stop();
    Base::TearDown();
  }

  testing::DemoServerFixture server;
};

// Runs the main loop (real time for the network, a frame of the manual clock per turn) until
// `done` or 10 s of real time passed; lays the window out after.
inline bool waitWithFrames(kit::testing::TestHome& home, kit::Window& window,
                           const std::function<bool()>& done) {
  return testing::DemoServerFixture::runFramesUntil(home, window, done);
}

}  // namespace mirthly::demotest
