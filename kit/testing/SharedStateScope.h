#pragma once
// Every process-wide object as a new process has it: runs each reset registered with
// kit::SharedState when made and again when destroyed, so what one test leaves behind (a
// configuration value, a cookie, an observer, a banner, a pending timer) never reaches the next.
//
// The test main of every test binary holds one around each test, before the fixture is made and
// after it is gone; a test that needs a clean slate in the middle may make its own. Objects that
// later code makes process-wide register their reset as kit/foundation/SharedState.h shows.

namespace kit::testing {

class SharedStateScope {
 public:
  SharedStateScope();
  ~SharedStateScope();
  SharedStateScope(const SharedStateScope&) = delete;
  SharedStateScope& operator=(const SharedStateScope&) = delete;
};

}  // namespace kit::testing
