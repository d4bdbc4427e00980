/*
 * Tests NotificationCenter: observers are registered under a name, optionally filtered by sender,
 * and stay registered only while their ObserverToken lives. An observer can drop tokens during a
 * post, both its own and those of observers that have not run yet. The first test shows observers
 * called in the order they were added.
 */
#include "kit/foundation/NotificationCenter.h"

#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kit {
namespace {

TEST(NotificationCenterTest, ObserverRemovingItselfAndAnotherDuringAPost) {
  NotificationCenter center;
  std::vector<std::string> heard;
  ObserverToken first, second, third;
  // Resetting its own token inside the callback has to be allowed; resetting third means third is
  // skipped in this very post.
  first = center.addObserver("refresh", [&](const Notification&) {
    heard.push_back("first");
    first.reset();  // itself
    third.reset();  // one that has not had its turn yet
  });
  second = center.addObserver("refresh", [&](const Notification&) { heard.push_back("second"); });
  third = center.addObserver("refresh", [&](const Notification&) { heard.push_back("third"); });

  center.post("refresh");
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
  heard.clear();
  center.post("refresh");
  EXPECT_EQ(heard, std::vector<std::string>{"second"});
  // Only second is still registered.
  EXPECT_EQ(center.observerCount("refresh"), 1u);
}

TEST(NotificationCenterTest, SenderFilterUserInfoAndTokenLifetime) {
  NotificationCenter center;
  auto monitor = std::make_shared<int>(1);
  auto other = std::make_shared<int>(2);
  int fromMonitor = 0, fromAnyone = 0;
  Record seen;
  auto a = center.addObserver(
      "changed", [&](const Notification&) { ++fromMonitor; }, monitor.get());
  auto b = center.addObserver("changed", [&](const Notification& n) {
    ++fromAnyone;
    seen = n.userInfo;
  });
  center.post("changed", monitor, makeRecord({{"status", 2}}));
  center.post("changed", other);
  center.post("other-name", monitor);
  EXPECT_EQ(fromMonitor, 1);
  EXPECT_EQ(fromAnyone, 2);
  // The second post had no user info, and it overwrote what the first post stored.
  EXPECT_EQ(seen, nullptr);  // the second post carried no user info
  { auto moved = std::move(b); }
  center.post("changed", monitor);
  EXPECT_EQ(fromAnyone, 2);
  EXPECT_EQ(fromMonitor, 2);
}

}  // namespace
}  // namespace kit
