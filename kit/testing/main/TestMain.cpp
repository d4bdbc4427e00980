// The main of every test binary. A binary run by hand (whole, filtered or shuffled) finds what
// ctest would give it: the build's bundle, the dummy video driver, the sanitizer settings; and
// every test runs inside a kit::testing::SharedStateScope, so no test depends on another's order.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "kit/testing/SharedStateScope.h"

// Read by the sanitizer runtimes before main(); the environment's own options still win.
// AddressSanitizer's defaults already detect leaks and do not abort (a test binary may define
// __asan_default_options for its own limits).
extern "C" const char* __lsan_default_options() {
  return "suppressions=" MIRTHLY_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace {

class SharedStateListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    scope_ = std::make_unique<kit::testing::SharedStateScope>();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { scope_.reset(); }

  std::unique_ptr<kit::testing::SharedStateScope> scope_;
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("MIRTHLY_BUNDLE", MIRTHLY_TEST_BUNDLE, 0);
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SharedStateListener);
  return RUN_ALL_TESTS();
}
