/*
 * Gives each test a folder named from two random numbers, then points paths and the standard user
 * defaults at it and puts the main run loop on a manual clock. The destructor undoes these steps
 * and then removes the folder.
 */
#include "kit/testing/TestHome.h"

#include <random>
#include <string>

#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"

namespace kit::testing {

TestHome::TestHome() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("mirthly-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  paths::setHome(path_);
  UserDefaults::resetStandardForTesting();
  clock_ = &RunLoop::main().useManualClock();
}

TestHome::~TestHome() {
  // The clock goes back before the defaults are reset, and errors from removal are ignored.
  RunLoop::main().useSystemClock();
  paths::setHome({});
  UserDefaults::resetStandardForTesting();
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TestHome::advance(double seconds) { RunLoop::main().advance(seconds); }

}  // namespace kit::testing
