#pragma once
// A fresh app home per test: a temporary folder set as the home, the standard user defaults
// re-read from it, and the main run loop on a manual clock. Restores and deletes on destruction.

#include <filesystem>

namespace kit {
class ManualClock;
}

namespace kit::testing {

class TestHome {
 public:
  TestHome();
  ~TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::filesystem::path& path() const { return path_; }
  ManualClock& clock() { return *clock_; }
  // Advances the main loop's manual clock (fires due timers, drains posted tasks).
  void advance(double seconds);

 private:
  std::filesystem::path path_;
  ManualClock* clock_;
};

}  // namespace kit::testing
