// weakly(): a callback that reaches its owner only while the owner lives, without keeping it.

#include "kit/foundation/Weakly.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace kit {
namespace {

struct Base : std::enable_shared_from_this<Base> {
  virtual ~Base() = default;
};

struct Screen : Base {
  std::string seen;
  std::function<void(const std::string&)> callback() {
    return weakly(this, [](Screen& self, const std::string& text) { self.seen += text; });
  }
};

TEST(WeaklyTest, CallsTheLiveOwnerCastDownWithTheArgumentsAndNeverAGoneOne) {
  auto screen = std::make_shared<Screen>();
  auto callback = screen->callback();
  EXPECT_EQ(screen.use_count(), 1) << "the callback does not keep its owner";
  callback("a");
  callback("b");
  EXPECT_EQ(screen->seen, "ab");

  int calls = 0;
  std::function<void()> fromShared = weakly(screen, [&calls](Screen&) { ++calls; });
  screen.reset();
  callback("c");  // its owner is gone: nothing happens
  fromShared();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kit
