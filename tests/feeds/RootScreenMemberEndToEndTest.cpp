// The root screen's member half against the demo content server started in this process, over
// real HTTP, on the manual clock, driven by touches: the "my" and "release" buttons signed out and
// in, the phone sign-in from the login card, and the new-member red packet from its first card to
// the money credited.

#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "account/PavoPopupViewController.h"
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/ScreenRegistry.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/Analytics.h"
#include "kit/services/Configuration.h"
#include "kit/services/PopupPresenter.h"
#include "kit/services/PushService.h"
#include "kit/services/ShareService.h"
#include "kit/services/Toast.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "server/DemoServer.h"

namespace mirthly {
namespace {

using kit::testing::TouchDriver;

constexpr const char* kDemoPhone = "13800000001";
constexpr const char* kDemoPassword = "demo1234";

void resetApp() {
  for (const auto& alert : kit::AlertView::visibleAlerts()) {
    alert->dismissWithClickedButtonIndex(0, false);
  }
  kit::Application::shared().resetForTesting();
  kit::Configuration::shared().reset();
  kit::ShareService::shared().resetForTesting();
  kit::PushService::shared().resetForTesting();
  kit::Analytics::shared().resetForTesting();
  kit::Screen::main().reset();
  ScreenRegistry::shared().reset();
}

bool showing(const kit::View& view) {
  for (const kit::View* v = &view; v; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  return true;
}

template <typename T>
void collect(const std::shared_ptr<kit::View>& root, const std::function<bool(const T&)>& match,
             std::vector<std::shared_ptr<T>>& out) {
  if (!root) return;
  if (auto typed = std::dynamic_pointer_cast<T>(root); typed && showing(*typed) && match(*typed)) {
    out.push_back(typed);
  }
  for (const auto& sub : root->subviews()) collect(sub, match, out);
}

template <typename T>
std::shared_ptr<T> find(const std::shared_ptr<kit::View>& root,
                        const std::function<bool(const T&)>& match) {
  std::vector<std::shared_ptr<T>> found;
  collect(root, match, found);
  return found.empty() ? nullptr : found.front();
}

size_t outboxLines() {
  std::ifstream in(kit::ShareService::outboxPath());
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

class RootScreenMemberEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetApp();
    server::DemoServerOptions options;
    options.console = nullptr;
    server = std::make_unique<server::DemoServer>(options);
    ASSERT_TRUE(server->start());
    for (const char* key : {"api_host", "web_host", "image_host", "update_host"}) {
      kit::Configuration::shared().set(key, server->baseUrl());
    }
    MirthlyManager::setApiHost(server->baseUrl());
  }
  void TearDown() override {
    kit::Application::shared().setDelegate(nullptr);
    delegate.reset();
    resetApp();
    server->stop();
  }

  void launch() {
    delegate = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(delegate);
    ASSERT_TRUE(kit::Application::shared().launch());
    home.advance(10);
    window = delegate->window();
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController());
    ASSERT_TRUE(nav);
    root = std::dynamic_pointer_cast<ViewController>(nav->viewControllers().front());
    ASSERT_TRUE(root && root->containerVC());
    finger = std::make_unique<TouchDriver>(*window);
    // In place of the openers the app registered: the web page and the posting screen are
    // other screens' business, only the asks matter here.
    ScreenRegistry::shared().setWebOpener(
        [this](const std::shared_ptr<kit::ViewController>&, const WebScreenAsk& ask) {
          webAsks.push_back(ask.urlString);
        });
    ScreenRegistry::shared().setPostOpener(
        [this](const std::shared_ptr<kit::ViewController>&, const PostScreenAsk&) { ++postAsks; });
  }
  bool runUntil(const std::function<bool()>& done, double seconds = 20) {
    for (double t = 0; t < seconds; t += 0.05) {
      window->layoutPass();
      if (done()) return true;
      kit::RunLoop::main().runUntil(done, 0.02);
      home.advance(0.05);
    }
    window->layoutPass();
    return done();
  }
  void settle(double seconds = 0.5) {
    for (double t = 0; t < seconds; t += 0.05) {
      kit::RunLoop::main().runUntil([] { return false; }, 0.005);
      home.advance(0.05);
    }
    window->layoutPass();
  }

  std::shared_ptr<kit::Button> buttonTitled(const std::string& title) {
    return find<kit::Button>(window, [&](const kit::Button& b) { return b.currentTitle() == title; });
  }
  std::shared_ptr<kit::Button> buttonWithImage(const std::string& image) {
    return find<kit::Button>(window, [&](const kit::Button& b) {
      return b.currentImage() && b.currentImage()->name() == image;
    });
  }
  std::shared_ptr<kit::Label> labelWithText(const std::string& text) {
    return find<kit::Label>(window, [&](const kit::Label& l) { return l.text() == text; });
  }
  std::shared_ptr<kit::TextField> fieldWithPlaceholder(const std::string& placeholder) {
    return find<kit::TextField>(window,
                                [&](const kit::TextField& f) { return f.placeholder() == placeholder; });
  }
  // Taps the control titled `title` (it must show) and lets the fade and answers run.
  void tap(const std::string& title) {
    auto button = buttonTitled(title);
    ASSERT_TRUE(button) << title;
    finger->tap(*button);
    settle();
  }
  void tapImage(const std::string& image) {
    auto button = buttonWithImage(image);
    ASSERT_TRUE(button) << image;
    finger->tap(*button);
    settle();
  }
  // The guide pages a closed card may show (the first once per version, then the second it
  // leads to) go with their buttons.
  void dismissGuide() {
    for (int i = 0; i < 3; ++i) {
      auto known = buttonWithImage("btn");
      if (!known) known = buttonWithImage("btn2");
      if (!known) return;
      finger->tap(*known);
      settle();
    }
  }
  bool loginCardShows() { return buttonTitled("微信一键登录") != nullptr; }
  // On the login choice card: the phone form, filled and sent.
  // Taps `field` and types `text` into it, then lets the card finish sliding above the keyboard
  // (it takes no touches while it moves).
  void fill(const std::string& placeholder, const std::string& text) {
    auto field = fieldWithPlaceholder(placeholder);
    ASSERT_TRUE(field) << placeholder;
    finger->tap(*field);
    ASSERT_TRUE(field->isFirstResponder()) << placeholder;
    field->setText("");
    ASSERT_TRUE(finger->typeText(text));
    settle();
  }
  // On the login choice card: the phone form, filled and sent.
  void signInByPhone(const std::string& password) {
    tap("手机号登录");
    fill("输入手机号码", kDemoPhone);
    fill("输入密码", password);
    ASSERT_TRUE(finger->pressReturn());
    settle();
  }
  std::vector<kit::Json> requestsTo(const std::string& path) {
    httplib::Client client("127.0.0.1", server->port());
    auto answer = client.Get("/__log");
    std::vector<kit::Json> out;
    if (!answer) return out;
    for (const kit::Json& entry : kit::Json::parse(answer->body, nullptr, false)) {
      if (entry.value("path", "") == path) out.push_back(entry);
    }
    return out;
  }

  kit::testing::TestHome home;
  std::unique_ptr<server::DemoServer> server;
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<ViewController> root;
  std::unique_ptr<TouchDriver> finger;
  std::vector<std::string> webAsks;
  int postAsks = 0;
};

TEST_F(RootScreenMemberEndToEndTest, SignedOutButtonsAskForSignInAndAPhoneSignInOpensThemUp) {
  launch();
  for (const char* button : {"my", "release"}) {
    tapImage(button);
    EXPECT_TRUE(loginCardShows()) << button;
    EXPECT_TRUE(webAsks.empty());
    EXPECT_EQ(postAsks, 0);
    tapImage("close");
    dismissGuide();
    EXPECT_FALSE(loginCardShows()) << button;
  }

  // A wrong password shows the server's words and keeps the form.
  tapImage("my");
  const size_t toastsBefore = kit::Toast::history().size();
  signInByPhone("wrong-password");
  ASSERT_TRUE(runUntil([&] { return kit::Toast::history().size() > toastsBefore; }));
  EXPECT_FALSE(MemberSession::isLoggedIn());
  EXPECT_TRUE(labelWithText("登录手机账号"));

  // The right one signs in, closes the card and, the red packet not taken yet, offers it.
  fill("输入密码", kDemoPassword);
  ASSERT_TRUE(finger->pressReturn());
  ASSERT_TRUE(runUntil([&] { return MemberSession::isLoggedIn(); }));
  settle();
  EXPECT_FALSE(labelWithText("登录手机账号"));
  EXPECT_TRUE(buttonTitled("分享并领取"));
  EXPECT_FALSE(MemberSession::name().empty());
  tapImage("close_2");
  dismissGuide();

  tapImage("my");
  ASSERT_EQ(webAsks.size(), 1u);
  EXPECT_EQ(webAsks[0], server->baseUrl() + "/My");
  tapImage("release");
  EXPECT_EQ(postAsks, 1);
  EXPECT_FALSE(loginCardShows());

  // "refresh" brings the member's figures again.
  const size_t refreshes = requestsTo("/Info/GetCurrMemberInfo").size();
  kit::NotificationCenter::defaultCenter().post(MemberSession::kRefreshNotification);
  EXPECT_TRUE(runUntil([&] { return requestsTo("/Info/GetCurrMemberInfo").size() > refreshes; }, 5));
}

TEST_F(RootScreenMemberEndToEndTest, TheNewMemberPacketRunsFromItsCardToTheMoneyCredited) {
  launch();
  kit::Configuration::shared().set("share_result", "success");
  root->isGetNewUserReward();
  ASSERT_TRUE(runUntil([&] { return buttonTitled("马上登录") != nullptr; }));
  settle();
  tap("马上登录");
  ASSERT_TRUE(loginCardShows());
  signInByPhone(kDemoPassword);
  ASSERT_TRUE(runUntil([&] { return buttonTitled("分享并领取") != nullptr; }));
  settle();

  const size_t linesBefore = outboxLines();
  tap("分享并领取");
  ASSERT_TRUE(runUntil([&] { return labelWithText("钱已存入你的账号") != nullptr; }));
  settle();
  EXPECT_EQ(outboxLines(), linesBefore + 1);
  EXPECT_TRUE(MemberSession::isGet());
  const auto rewards = requestsTo("/Info/GetMyReward");
  ASSERT_EQ(rewards.size(), 1u);
  // The amount as the server gave it, with its currency.
  EXPECT_TRUE(find<kit::Label>(window, [](const kit::Label& l) {
    return l.text().size() > 4 && l.text().front() == '+' && l.text().ends_with("元");
  }));
  ASSERT_TRUE(runUntil([&] { return !requestsTo("/Info/GetCurrMemberInfo").empty(); }));

  // A second share after the reward asks for nothing more.
  tap("好的，知道了");
  dismissGuide();
  root->didClickOnImageIndex(0);
  settle(2);
  EXPECT_EQ(outboxLines(), linesBefore + 2);
  EXPECT_EQ(requestsTo("/Info/GetMyReward").size(), 1u);
}

TEST_F(RootScreenMemberEndToEndTest, ClosingTheNewMemberCardLeavesTheSmallRedBagWhichBringsItBack) {
  launch();
  root->isGetNewUserReward();
  ASSERT_TRUE(runUntil([&] { return buttonTitled("马上登录") != nullptr; }));
  settle();
  tapImage("close_2");
  dismissGuide();
  ASSERT_TRUE(buttonWithImage("redbag"));
  EXPECT_FALSE(buttonTitled("马上登录"));
  tapImage("redbag");
  EXPECT_TRUE(buttonTitled("马上登录"));
  EXPECT_FALSE(buttonWithImage("redbag"));
}

TEST_F(RootScreenMemberEndToEndTest, ARefusedRewardShowsNoMoneyAndLeavesThePacketUntaken) {
  launch();
  // Signed out, the server refuses the reward ("Status" "n" with an amount of 0).
  root->getNewUserReward();
  ASSERT_TRUE(runUntil([&] { return !requestsTo("/Info/GetMyReward").empty(); }));
  settle(1);
  EXPECT_FALSE(labelWithText("钱已存入你的账号"));
  EXPECT_FALSE(MemberSession::isGet());
}

}  // namespace
}  // namespace mirthly
