/*
 * Drives the shared push and analytics services through a fixture that gives each test a fresh
 * home and a manual clock. Time moves only when home.advance is called, and that is when queued
 * main-loop callbacks run. The push tests check that device registration needs startApp first and
 * that registration results and the delegate's token arrive only after the call returns. They also
 * check that local notifications are matched by one userInfo key and value. The analytics tests
 * read the JSON-lines log back to check that only the first start counts, that nothing is written
 * before it, and that the app key never reaches the file.
 */
#include <nlohmann/json.hpp>

#include "kit/foundation/Paths.h"
#include "kit/services/Analytics.h"
#include "kit/services/PushService.h"
#include "kit/ui/Application.h"

#include "ServicesFixture.h"

namespace kit {
namespace {

class PushAndAnalyticsTest : public ServicesFixture {
 protected:
  PushService& push = PushService::shared();
  Analytics& analytics = Analytics::shared();
};

TEST_F(PushAndAnalyticsTest, DeviceRegistrationNeedsAStartedServiceAndNeverLogsTheToken) {
  int successes = 0;
  int failures = 0;
  auto success = [&] { ++successes; };
  auto failure = [&] { ++failures; };

  // A generated token is 64 characters and a second call gives a different one, so tests cannot
  // hard-code a token.
  const std::string token = PushService::generateDeviceToken();
  ASSERT_EQ(token.size(), 64u);
  EXPECT_NE(token, PushService::generateDeviceToken());
  // Before startApp, the call returns an empty token and queues the failure callback, which only
  // runs on advance(0).
  EXPECT_EQ(push.registerDevice(token, success, failure), "");
  home.advance(0);
  EXPECT_EQ(failures, 1);

  push.startApp(2200001234u, "push-secret-key");
  EXPECT_EQ(push.accessId(), 2200001234u);
  // The system's description of a token: angle brackets and blanks.
  const std::string described = "<" + token.substr(0, 8) + " " + token.substr(8) + ">";
  EXPECT_EQ(push.registerDevice(described, success, failure), token);
  EXPECT_EQ(successes, 0) << "callbacks come later on the main loop";
  home.advance(0);
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(push.isDeviceRegistered());
  // "<>" is empty once stripped, so it is refused like an unstarted service: the call returns
  // empty and a second failure is queued.
  EXPECT_EQ(push.registerDevice("<>", success, failure), "");
  home.advance(0);
  EXPECT_EQ(failures, 2);

  // The log must carry the success message, yet no 16-character prefix of the token and not the
  // key passed to startApp.
  const std::string log = readFile(paths::caches() / "Logs" / "mirthly.log");
  EXPECT_NE(log.find("push: device registered"), std::string::npos);
  EXPECT_EQ(log.find(token.substr(0, 16)), std::string::npos);
  EXPECT_EQ(log.find("push-secret-key"), std::string::npos);
}

// The delegate is replaced here, and both singletons are reset at the end so later tests do not
// inherit it or the started push service.
TEST_F(PushAndAnalyticsTest, OnceStartedTheRegistrationOfTheAppAnswersWithADeviceToken) {
  class AppDelegate : public ApplicationDelegate {
   public:
    std::vector<std::string> tokens;
    void didRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                          const std::string& token) override {
      tokens.push_back(token);
    }
  };
  auto delegate = std::make_shared<AppDelegate>();
  Application::shared().resetForTesting();
  Application::shared().setDelegate(delegate);
  push.startApp(7, "");
  Application::shared().registerForRemoteNotifications();
  EXPECT_TRUE(delegate->tokens.empty()) << "the token comes later, as the system's does";
  home.advance(0);
  ASSERT_EQ(delegate->tokens.size(), 1u);
  // The token handed to the delegate is already in bare form, because registering it returns it
  // unchanged.
  EXPECT_EQ(push.registerDevice(delegate->tokens[0], {}, {}), delegate->tokens[0]);
  push.resetForTesting();
  Application::shared().resetForTesting();
}

TEST_F(PushAndAnalyticsTest, LocalNotificationsAreHandledAndDeletedByTheirUserInfo) {
  push.startApp(1, "");
  const LocalNotification mine{"起床", makeRecord(Json{{"clockID", "myid"}})};
  const LocalNotification other{"别的", makeRecord(Json{{"clockID", "other"}})};
  const LocalNotification bare{"无", makeRecord()};
  push.scheduleLocalNotification(mine);
  push.scheduleLocalNotification(other);
  push.scheduleLocalNotification(bare);

  // Only a notification whose userInfo has clockID equal to myid is handled; one with another
  // value and one without userInfo are both ignored.
  push.localNotificationAtFrontEnd(other, "clockID", "myid");
  push.localNotificationAtFrontEnd(bare, "clockID", "myid");
  EXPECT_TRUE(push.handledNotifications().empty());
  // As the application hands it over.
  push.localNotificationAtFrontEnd(LocalNotification::fromJson(mine.toJson()), "clockID", "myid");
  ASSERT_EQ(push.handledNotifications().size(), 1u);

  // Deleting by key and value drops only mine, and the survivors keep their scheduling order,
  // other before bare.
  push.deleteLocalNotification("clockID", "myid");
  ASSERT_EQ(push.scheduledLocalNotifications().size(), 2u);
  EXPECT_EQ(push.scheduledLocalNotifications()[0].alertBody, "别的");
  // Deleting by a whole notification also works with an equal copy, here the one without userInfo.
  push.deleteLocalNotification(LocalNotification::fromJson(bare.toJson()));
  ASSERT_EQ(push.scheduledLocalNotifications().size(), 1u);
  EXPECT_EQ(push.scheduledLocalNotifications()[0].alertBody, "别的");

  // Each received remote payload and each launch with one adds a handled entry; a launch without
  // remoteNotification adds none, so 1 + 1 + 1 = 3.
  push.handleReceiveNotification(Json{{"aps", {{"alert", "新内容"}}}});
  push.handleLaunching(Json{{"remoteNotification", {{"aps", {{"alert", "启动"}}}}}});
  push.handleLaunching(Json::object());
  EXPECT_EQ(push.handledNotifications().size(), 3u);
}

TEST_F(PushAndAnalyticsTest, AnalyticsStartsOnceAndWritesEventsWithoutItsKey) {
  // Events sent before startWithAppKey are dropped without creating the log file.
  analytics.event("before_start");
  EXPECT_FALSE(std::filesystem::exists(Analytics::logPath()));

  analytics.startWithAppKey("analytics-secret", 1, "");
  // A second start is ignored: policy stays 1 and the channel stays empty, not 5 and store.
  analytics.startWithAppKey("other-key", 5, "store");
  EXPECT_TRUE(analytics.isStarted());
  EXPECT_EQ(analytics.reportPolicy(), 1);
  EXPECT_EQ(analytics.channelId(), "");
  analytics.event("share", Json{{"target", "qq"}});

  // The log holds the start line written by the first start, then the share event, one JSON object
  // per line.
  const auto lines = readJsonLines(Analytics::logPath());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("event"), "start");
  EXPECT_EQ(lines[0].at("policy"), 1);
  EXPECT_EQ(lines[0].at("channel"), "");
  EXPECT_EQ(lines[1].at("event"), "share");
  EXPECT_EQ(lines[1].at("attributes").at("target"), "qq");
  EXPECT_EQ(readFile(Analytics::logPath()).find("analytics-secret"), std::string::npos);
}

TEST_F(PushAndAnalyticsTest, AnEventAfterALineCutByACrashStartsALineOfItsOwn) {
  std::filesystem::create_directories(Analytics::logPath().parent_path());
  // This simulates a crash: the second line has no closing quote, brace or newline.
  std::ofstream(Analytics::logPath(), std::ios::binary)
      << R"({"event":"start","time":"x"})" << '\n'
      << R"({"event":"share","attributes":{"target":")";
  analytics.startWithAppKey("", 1, "");
  analytics.event("share", Json{{"target", std::string(2000, 'q')}});
  // readJsonLines parses every line, so three lines mean the cut fragment was not left behind as a
  // line of its own and the new start line began fresh.
  const auto lines = readJsonLines(Analytics::logPath());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].at("time"), "x");
  EXPECT_EQ(lines[1].at("event"), "start");
  EXPECT_EQ(lines[2].at("attributes").at("target").get<std::string>().size(), 2000u);
}

}  // namespace
}  // namespace kit
