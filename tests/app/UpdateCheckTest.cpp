// The update check at each activation: the manifest read on a thread of its own, the alert on
// the main loop, its "升级" button, and what happens with manifests that are broken or hostile.

#include <chrono>
#include <thread>

#include "AppDelegateTestFixture.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Window.h"

namespace mirthly::testing {
namespace {

// The manifest path answered by the fake transport. The request itself goes to the update host, as
// the URL check in the first test shows.
constexpr const char* kManifest = "/update/ios/versioninfo.json";

class UpdateCheckTest : public AppDelegateTestFixture {
 protected:
  // Every later GET of the manifest gets a 200 JSON answer with this body, until another answer is
  // registered.
  void serveManifest(const kit::Json& manifest) {
    net.respond("GET", kManifest, answer(200, manifest.dump(), "application/json"));
  }
  // Activation starts one check, and the fixture's finishUpdateChecks runs before any expectation
  // reads its outcome.
  void activate() {
    kit::Application::shared().becomeActive();
    finishUpdateChecks();
  }
  // Taps the alert's "升级" button as a member would.
  void tapUpgrade() {
    // The window is laid out first so the button the driver hits has its current frame.
    delegate->window()->layoutPass();
    const auto alerts = kit::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    const auto button = buttonTitled(alerts[0], "升级");
    ASSERT_TRUE(button);
    kit::testing::TouchDriver(*delegate->window()).tap(*button);
  }
};

// A newer version shows exactly one alert with the manifest's title and text and a single "升级"
// button with no cancel index, and the delegate keeps "autoup". Tapping the button opens downurl
// and dismisses the alert.
TEST_F(UpdateCheckTest, NewerVersionBringsTheAlertAndItsButtonOpensTheDownloadAddress) {
  launch();
  serveManifest({{"version", "2.1"},
                 {"title", "发现新版本"},
                 {"text", "修复了一些问题"},
                 {"downurl", "https://example.com/mirthly/2.1"},
                 {"autoup", "0"}});
  activate();
  EXPECT_EQ(net.lastRequest(kManifest)->url, "http://update.test/update/ios/versioninfo.json");

  const auto alerts = kit::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "发现新版本");
  EXPECT_EQ(alerts[0]->message(), "修复了一些问题");
  ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "升级");
  EXPECT_EQ(alerts[0]->cancelButtonIndex(), -1);
  EXPECT_EQ(delegate->autoup(), "0");

  tapUpgrade();
  home.advance(1);
  EXPECT_EQ(kit::Application::shared().openedURLs(),
            (std::vector<std::string>{"https://example.com/mirthly/2.1"}));
  EXPECT_TRUE(kit::AlertView::visibleAlerts().empty());
}

// Megabyte-long title and text still leave the button inside the window's height. The texts go
// into a scroll view tagged 3 that ends above the button and scrolls when dragged.
TEST_F(UpdateCheckTest, AManifestWithTextsOfAMegabyteKeepsTheButtonOnTheScreenAndTappable) {
  launch();
  std::string title;
  while (title.size() < 1000000) title += "新版本标题很长很长 ";
  serveManifest({{"version", "2.1"},
                 {"title", title},
                 {"text", std::string(1000000, 'x')},
                 {"downurl", "https://example.com/mirthly/2.1"}});
  activate();
  delegate->window()->layoutPass();
  const auto alerts = kit::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), title) << "the alert keeps its whole title";
  const auto button = buttonTitled(alerts[0], "升级");
  ASSERT_TRUE(button);
  const kit::Rect onScreen = button->convertRectTo(button->bounds(), nullptr);
  EXPECT_GE(onScreen.y(), 0);
  EXPECT_LE(onScreen.maxY(), delegate->window()->bounds().height());

  // The texts scroll above the button.
  auto texts = std::dynamic_pointer_cast<kit::ScrollView>(alerts[0]->viewWithTag(3));
  ASSERT_TRUE(texts);
  EXPECT_GT(texts->contentSize().height, texts->bounds().height());
  EXPECT_LE(texts->convertRectTo(texts->bounds(), nullptr).maxY(), onScreen.y());
  kit::testing::TouchDriver(*delegate->window()).drag(*texts, {0, -150});
  EXPECT_GT(texts->contentOffset().y, 0);

  tapUpgrade();
  home.advance(1);
  EXPECT_EQ(kit::Application::shared().openedURLs(),
            (std::vector<std::string>{"https://example.com/mirthly/2.1"}));
  EXPECT_TRUE(kit::AlertView::visibleAlerts().empty());
}

// While the first alert is visible, two more activations that fetch version 3.0 add no second
// alert, and its button still opens the first address. After it is dismissed, the next activation
// shows 3.0.
TEST_F(UpdateCheckTest, OverlappingChecksDoNotStackAlertsAndTheButtonKeepsItsAddress) {
  launch();
  serveManifest(
      {{"version", "2.0"}, {"title", "t"}, {"text", "x"}, {"downurl", "https://a.test/1"}});
  activate();
  serveManifest(
      {{"version", "3.0"}, {"title", "t"}, {"text", "x"}, {"downurl", "https://a.test/2"}});
  kit::Application::shared().becomeActive();
  kit::Application::shared().becomeActive();
  finishUpdateChecks();
  EXPECT_EQ(kit::AlertView::visibleAlerts().size(), 1u);

  tapUpgrade();
  home.advance(1);
  EXPECT_EQ(kit::Application::shared().openedURLs(),
            (std::vector<std::string>{"https://a.test/1"}));

  // Once it is gone, the next activation shows the newer one again.
  activate();
  ASSERT_EQ(kit::AlertView::visibleAlerts().size(), 1u);
  tapUpgrade();
  home.advance(1);
  EXPECT_EQ(kit::Application::shared().openedURLs().back(), "https://a.test/2");
}

// For each non-web downurl, including an empty one, the alert still appears but tapping its button
// opens nothing, so openedURLs stays empty through the whole loop.
TEST_F(UpdateCheckTest, TheButtonOpensOnlyWebAddresses) {
  launch();
  for (const char* address : {"file:///etc/passwd", "weixin://dl/business", "javascript:alert(1)",
                              "itms-services://?action=download-manifest&url=http://x", ""}) {
    serveManifest({{"version", "9.9"}, {"title", "t"}, {"text", "x"}, {"downurl", address}});
    activate();
    tapUpgrade();
    home.advance(1);
    EXPECT_TRUE(kit::Application::shared().openedURLs().empty()) << address;
  }
}

// Each malformed answer, and then a transport failure with code -1004, leaves no alert visible.
TEST_F(UpdateCheckTest, BrokenOrMissingManifestsBringNothing) {
  launch();
  struct Case {
    const char* name;
    kit::testing::FakeTransport::Answer answer;
  };
  const Case cases[] = {
      {"not found", answer(404, "", "text/html")},
      {"not JSON", answer(200, "<html>updating</html>", "text/html")},
      {"empty", answer(200, "", "application/json")},
      {"a bare number", answer(200, "9.5", "application/json")},
      {"no version",
       answer(200, R"({"title":"t","text":"x","downurl":"https://a.test"})", "application/json")},
      {"version null", answer(200, R"({"version":null,"title":"t"})", "application/json")},
      {"version as a list", answer(200, R"({"version":[9],"title":"t"})", "application/json")},
  };
  for (const Case& c : cases) {
    net.respond("GET", kManifest, c.answer);
    activate();
    EXPECT_TRUE(kit::AlertView::visibleAlerts().empty()) << c.name;
  }
  net.fail("GET", kManifest, -1004);
  activate();
  EXPECT_TRUE(kit::AlertView::visibleAlerts().empty());
}

// The first advance(0) drains the main loop, so the one task counted later must be the check's
// answer. The delegate is released before that answer arrives, and the loop waits up to ten real
// seconds for the background thread to post it.
TEST_F(UpdateCheckTest, ACheckThatOutlivesTheDelegateTouchesNothing) {
  launch();
  serveManifest({{"version", "9.0"}, {"title", "t"}, {"text", "x"}, {"downurl", "https://a.test"}});
  home.advance(0);
  ASSERT_EQ(kit::RunLoop::main().pendingTaskCount(), 0u);
  kit::Application::shared().becomeActive();
  kit::Application::shared().setDelegate(nullptr);
  delegate.reset();
  // The check's thread hands its answer to the main loop after the delegate is gone; the loop
  // does not turn until it has.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (kit::RunLoop::main().pendingTaskCount() == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(kit::RunLoop::main().pendingTaskCount(), 1u) << "the answer came back";
  EXPECT_EQ(net.requestsTo(kManifest).size(), 1u);
  // Running the posted answer with the delegate gone leaves no pending task and shows no alert.
  home.advance(0);
  EXPECT_EQ(kit::RunLoop::main().pendingTaskCount(), 0u);
  EXPECT_TRUE(kit::AlertView::visibleAlerts().empty());
}

}  // namespace
}  // namespace mirthly::testing
