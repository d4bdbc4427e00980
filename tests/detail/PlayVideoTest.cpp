// The video page opened through the screen registry, in a window, against the fake network.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ScreenOpeners.h"
#include "common/MemberSession.h"
#include "common/ScreenRegistry.h"
#include "common/VexActivity.h"
#include "common/VexActivityItem.h"
#include "detail/PlayVideoViewController.h"
#include "kit/foundation/Values.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/Reachability.h"
#include "kit/services/Configuration.h"
#include "kit/services/ShareService.h"
#include "kit/services/Toast.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

class AppDelegate : public kit::ApplicationDelegate {
 public:
  std::shared_ptr<kit::Window> appWindow;
  std::shared_ptr<kit::Window> window() const override { return appWindow; }
};

template <typename T>
std::shared_ptr<T> find(const kit::View& view, const std::function<bool(T&)>& match) {
  for (const auto& sub : view.subviews()) {
    if (auto typed = std::dynamic_pointer_cast<T>(sub); typed && match(*typed)) return typed;
    if (auto found = find<T>(*sub, match)) return found;
  }
  return nullptr;
}

std::shared_ptr<kit::Button> buttonWithImage(const kit::View& view, const std::string& image) {
  return find<kit::Button>(view, [&](kit::Button& b) {
    auto normal = b.imageForState(kit::ControlStateNormal);
    return normal && normal->name() == image;
  });
}

std::vector<kit::Json> outbox() {
  std::vector<kit::Json> lines;
  std::ifstream in(kit::ShareService::outboxPath());
  for (std::string line; std::getline(in, line);) lines.push_back(kit::Json::parse(line));
  return lines;
}

class PlayVideoTest : public ::testing::Test {
 protected:
  PlayVideoTest() {
    kit::TextMeasurer::setCurrent(kit::TextMeasurer::fixed());
    kit::Configuration::shared().reset();
    kit::Configuration::shared().set("image_host", "http://img.test");
    kit::Application::shared().resetForTesting();
    ScreenRegistry::shared().reset();
    appDelegate->appWindow = window;
    kit::Application::shared().setDelegate(appDelegate);
    kit::UserDefaults::standard().setObject("shareDomain", "s.test");
    MemberSession::setLoggedIn(false);
    ScreenOpeners::registerAll();
    net.fail("GET", "/v.jpg", 404);
    root = std::make_shared<kit::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    window->layoutPass();
  }
  ~PlayVideoTest() override {
    kit::Reachability::setSimulatedStatus(std::nullopt);
    kit::Application::shared().resetForTesting();
    ScreenRegistry::shared().reset();
    kit::Configuration::shared().reset();
  }

  std::shared_ptr<PlayVideoViewController> open() {
    VideoScreenAsk ask{"http://video.test/play/42", "一个视频的标题", "7", "42", "http://img.test/v.jpg"};
    EXPECT_TRUE(ScreenRegistry::shared().openVideo(root, ask));
    home.advance(kit::ViewController::modalTransitionDuration);
    home.advance(0);
    window->layoutPass();
    return std::dynamic_pointer_cast<PlayVideoViewController>(root->presentedViewController());
  }

  // Opens the sheet with the share button and picks `target`.
  void shareTo(PlayVideoViewController& page, long target) {
    auto button = buttonWithImage(*page.view(), "share_1");
    ASSERT_TRUE(button);
    touch.tap(*button);
    home.advance(VexActivity::slideSeconds);
    auto item = find<VexActivityItem>(*page.view(), [&](VexActivityItem& i) { return i.tag() == target; });
    ASSERT_TRUE(item) << "the sheet is up";
    touch.tap(*item);
    home.advance(0);
    home.advance(VexActivity::slideSeconds);
    home.advance(0);
    home.advance(0.5);
  }

  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  std::shared_ptr<AppDelegate> appDelegate = std::make_shared<AppDelegate>();
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  kit::testing::TouchDriver touch{*window};
  std::shared_ptr<kit::ViewController> root;
};

TEST_F(PlayVideoTest, TheRegistryPresentsThePageCrossDissolvingAndBackDismissesIt) {
  auto page = open();
  ASSERT_TRUE(page) << "the video opener presents the video page";
  EXPECT_EQ(page->modalTransitionStyle(), kit::ModalTransitionStyle::CrossDissolve);

  auto title = find<kit::Label>(*page->view(), [](kit::Label& l) { return l.text() == "一个视频的标题"; });
  ASSERT_TRUE(title);
  EXPECT_EQ(title->numberOfLines(), 3);
  EXPECT_LE(title->frame().maxY(), 667 - 50 + 0.5);
  auto share = buttonWithImage(*page->view(), "share_1");
  ASSERT_TRUE(share);
  EXPECT_EQ(share->titleForState(kit::ControlStateNormal), "7");
  // The page's band: 576/1242 of the screen height, centred.
  EXPECT_NEAR(page->webView()->frame().height(), 667.0 * 576 / 1242, 0.01);
  EXPECT_NEAR(page->webView()->frame().midY(), 667.0 / 2, 0.01);

  auto back = buttonWithImage(*page->view(), "back");
  ASSERT_TRUE(back);
  touch.tap(*back);
  home.advance(kit::ViewController::modalTransitionDuration);
  home.advance(0);
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(PlayVideoTest, TheCellularWarningShowsOnceOnCellularAndIsWithdrawnOnWiFi) {
  using Status = kit::Reachability::NetworkStatus;
  kit::Reachability::setSimulatedStatus(Status::ReachableViaWiFi);
  auto page = open();
  ASSERT_TRUE(page);
  EXPECT_TRUE(kit::AlertView::visibleAlerts().empty()) << "no warning on Wi-Fi";

  kit::Reachability::setSimulatedStatus(Status::ReachableViaWWAN);
  home.advance(0);
  home.advance(kit::Reachability::kPollInterval);
  auto alerts = kit::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "您正使用移动网络");

  kit::Reachability::setSimulatedStatus(Status::ReachableViaWiFi);
  home.advance(0);
  home.advance(kit::Reachability::kPollInterval);
  home.advance(1);
  EXPECT_TRUE(kit::AlertView::visibleAlerts().empty()) << "withdrawn on Wi-Fi";
}

TEST_F(PlayVideoTest, TheWarningIsShownAtOnceWhenThePageOpensOnCellular) {
  kit::Reachability::setSimulatedStatus(kit::Reachability::NetworkStatus::ReachableViaWWAN);
  auto page = open();
  ASSERT_TRUE(page);
  home.advance(kit::Reachability::kPollInterval);
  EXPECT_EQ(kit::AlertView::visibleAlerts().size(), 1u) << "once, not again on each check";
}

TEST_F(PlayVideoTest, OnlyASignedInMembersSuccessfulShareIsCounted) {
  struct Case {
    const char* name;
    bool signedIn;
    const char* result;
    size_t counts;
  };
  const Case cases[] = {
      {"signed out, success", false, "success", 0},
      {"signed in, cancel", true, "cancel", 0},
      {"signed in, fail", true, "fail", 0},
      {"signed in, success", true, "success", 1},
  };
  size_t lines = outbox().size();
  for (const Case& c : cases) {
    MemberSession::setLoggedIn(c.signedIn);
    kit::UserDefaults::standard().setObject(MemberSession::kID, "9");
    kit::UserDefaults::standard().setBool(MemberSession::kMark, true);
    kit::Configuration::shared().set("share_result", c.result);
    net.clearRequests();
    auto page = open();
    ASSERT_TRUE(page) << c.name;
    shareTo(*page, 0);
    const auto written = outbox();
    ASSERT_EQ(written.size(), lines + 1) << c.name << ": one outbox line per share";
    lines = written.size();
    const auto& line = written.back();
    EXPECT_EQ(line.value("title", ""), "分享一个没节操的视频") << c.name;
    EXPECT_EQ(line.value("text", ""), "一个视频的标题") << c.name;
    EXPECT_EQ(line.value("mediaKind", ""), "video") << c.name;
    EXPECT_EQ(line.value("url", ""), c.signedIn ? "http://s.test/v/detail/42.html?memberid=9&isnew=1"
                                                : "http://s.test/v/detail/42.html")
        << c.name;
    const auto counts = net.requestsTo("/Info/UpdateShareCount");
    ASSERT_EQ(counts.size(), c.counts) << c.name;
    if (c.counts) {
      EXPECT_EQ(counts[0].formValue("id"), "42");
      EXPECT_EQ(counts[0].formValue("type"), "3");
      EXPECT_FALSE(kit::UserDefaults::standard().boolForKey(MemberSession::kMark));
    }
    if (std::string(c.result) == "success") {
      EXPECT_EQ(kit::Toast::lastMessage(), ShareSession::kSharedToast) << c.name;
    }
    page->dismissViewControllerAnimated(false);
    home.advance(0);
  }
}

}  // namespace
}  // namespace mirthly
