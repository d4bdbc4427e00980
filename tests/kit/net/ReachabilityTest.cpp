// Reachability: status, simulation and the change notification.

#include <gtest/gtest.h>

#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/net/Reachability.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

using Status = Reachability::NetworkStatus;

class ReachabilityTest : public ::testing::Test {
 protected:
  // Clears the simulated status after each test so it does not carry into the next one.
  void TearDown() override { Reachability::setSimulatedStatus(std::nullopt); }
  testing::TestHome home;
};

TEST_F(ReachabilityTest, StartedMonitorsPostChangesWithThemselvesAsObject) {
  Reachability::setSimulatedStatus(Status::ReachableViaWiFi);
  // Settles the first simulated status before any monitor exists, so it is never heard as a
  // change.
  home.advance(0);
  auto monitor = Reachability::reachabilityForInternetConnection();
  auto silent = Reachability::reachabilityForInternetConnection();  // notifier never started
  ASSERT_TRUE(monitor->startNotifier());
  std::vector<Status> heard;
  auto token = NotificationCenter::defaultCenter().addObserver(
      Reachability::kReachabilityChangedNotification, [&](const Notification& n) {
        // Only the started monitor posts; the silent one must never show up as the notification's
        // object.
        ASSERT_EQ(n.object.get(), monitor.get());
        heard.push_back(static_cast<Reachability*>(n.object.get())->currentReachabilityStatus());
      });

  Reachability::setSimulatedStatus(Status::ReachableViaWWAN);
  EXPECT_TRUE(heard.empty()) << "delivered on the main loop, not inside the setter";
  home.advance(0);
  // Setting the same status again, even across two poll intervals, must add nothing to `heard`.
  Reachability::setSimulatedStatus(Status::ReachableViaWWAN);  // no change: no notification
  home.advance(Reachability::kPollInterval * 2);
  Reachability::setSimulatedStatus(Status::NotReachable);
  home.advance(0);
  EXPECT_EQ(heard, (std::vector<Status>{Status::ReachableViaWWAN, Status::NotReachable}));
  // A monitor whose notifier never started still reports the current status when asked.
  EXPECT_EQ(silent->currentReachabilityStatus(), Status::NotReachable);

  monitor->stopNotifier();
  Reachability::setSimulatedStatus(Status::ReachableViaWiFi);
  // After stopNotifier a real change over a full poll interval still adds nothing, so `heard`
  // stays at two.
  home.advance(Reachability::kPollInterval);
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(ReachabilityTest, ShellNamesMapToStatuses) {
  // Names are matched without regard to case, and several names lead to one status; an unknown
  // name gives nullopt.
  EXPECT_EQ(Reachability::statusFromName("wifi"), Status::ReachableViaWiFi);
  EXPECT_EQ(Reachability::statusFromName("Cellular"), Status::ReachableViaWWAN);
  EXPECT_EQ(Reachability::statusFromName("none"), Status::NotReachable);
  EXPECT_EQ(Reachability::statusFromName("offline"), Status::NotReachable);
  EXPECT_EQ(Reachability::statusFromName("5g"), std::nullopt);
}

}  // namespace
}  // namespace kit
