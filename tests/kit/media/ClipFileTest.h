#pragma once
// What the video player's tests on real pipelines share: clips written into a home of their
// own, and a loop turned in real time (GStreamer's threads work in it) with the manual clock
// moved along for the player's timers.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "kit/foundation/RunLoop.h"
#include "kit/testing/TestHome.h"

namespace kit::testing {

class ClipFileTest : public ::testing::Test {
 protected:
  // `bytes` written as `name` in the home; its file:// address.
  std::string file(const std::string& name, const std::string& bytes) {
    const auto path = home.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return "file://" + path.string();
  }
  // Turns the loop until `done` or `seconds` of real time passed; whether `done` came.
  bool waitFor(const std::function<bool()>& done, double seconds = 60) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds))
        return false;
      RunLoop::main().runUntil(done, 0.01);
      home.advance(0.01);
    }
    return true;
  }
  void idle(double seconds) {
    waitFor([] { return false; }, seconds);
  }

  TestHome home;
};

}  // namespace kit::testing
