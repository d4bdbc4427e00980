#pragma once
// The whole app against the demo content server started in this process, over real HTTP, on the
// manual clock, driven by touches, for the root screen's member half: launches (and relaunches on
// the same home) that leave whatever the start-up offers showing, finders for the cards and
// buttons, the phone sign-in, the server's control interface and request log, and the share
// outbox. The "my" page and the posting screen are stood in for by recorders of the asks.

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/PavoPopupViewController.h"
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/ScreenRegistry.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/Analytics.h"
#include "kit/services/Configuration.h"
#include "kit/services/PopupPresenter.h"
#include "kit/services/PushService.h"
#include "kit/services/ShareService.h"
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
#include "tests/support/DemoServerFixture.h"

namespace mirthly {
namespace {

using kit::testing::TouchDriver;

constexpr const char* kDemoPhone = "13800000001";
constexpr const char* kDemoPassword = "demo1234";

// What the end of the app's process forgets while its home (defaults, cookies, files) stays: a
// relaunch within one test cannot use the per-test reset of every shared object, which would
// also take the home away.
inline void endTheRunningApp() {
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

inline bool showing(const kit::View& view) {
  for (const kit::View* v = &view; v; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  return true;
}

// The first shown T under `root` (itself included), depth first, that `match` accepts.
template <typename T>
std::shared_ptr<T> find(const std::shared_ptr<kit::View>& root,
                        const std::function<bool(const T&)>& match) {
  if (!root) return nullptr;
  return root->findDescendant<T>([&](const T& typed) { return showing(typed) && match(typed); });
}

inline std::vector<kit::Json> outbox() {
  std::ifstream in(kit::ShareService::outboxPath());
  std::vector<kit::Json> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(kit::Json::parse(line, nullptr, false));
  return lines;
}

inline size_t outboxLines() { return outbox().size(); }

inline double storedNumber(const char* key) {
  auto value = kit::UserDefaults::standard().objectForKey(key);
  return value ? kit::floatValue(&*value) : 0;
}

inline std::optional<bool> storedBool(const char* key) {
  auto value = kit::UserDefaults::standard().objectForKey(key);
  if (!value) return std::nullopt;
  return kit::boolValue(&*value);
}

class RootScreenMemberTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }
  void TearDown() override {
    kit::Application::shared().setDelegate(nullptr);
    delegate.reset();
    server.stop();
  }

  // The app launched and past its splash; whatever the start-up offers is left showing.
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
  // The app ended and started again on the same home (defaults, cookies, terminal id) against
  // the same server.
  void relaunch() {
    finger.reset();
    root.reset();
    window.reset();
    kit::Application::shared().setDelegate(nullptr);
    delegate.reset();
    endTheRunningApp();
    server.pointHostsAtServer();
    launch();
  }
  bool runUntil(const std::function<bool()>& done, double seconds = 20) {
    return testing::DemoServerFixture::runUntil(home, *window, done, seconds);
  }
  void settle(double seconds = 0.5) { testing::DemoServerFixture::settle(home, *window, seconds); }

  std::shared_ptr<kit::Button> buttonTitled(const std::string& title) {
    return find<kit::Button>(window,
                             [&](const kit::Button& b) { return b.currentTitle() == title; });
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
    return find<kit::TextField>(
        window, [&](const kit::TextField& f) { return f.placeholder() == placeholder; });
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
  bool newMemberCardShows() { return buttonTitled("马上登录") != nullptr; }
  bool cashCardShows() { return buttonTitled("分享并领取") != nullptr; }
  bool moneyCardShows() { return labelWithText("钱已存入你的账号") != nullptr; }
  bool redBagShows() { return buttonWithImage("redbag") != nullptr; }
  // The new-member card the start-up offers, closed with its button as a member would.
  void closeStartUpCard() {
    ASSERT_TRUE(runUntil([&] { return newMemberCardShows(); })) << "no new-member card at start-up";
    settle();
    tapImage("close_2");
    dismissGuide();
  }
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
  // From the new-member card: its sign-in, which a new member answers with the cash card.
  void signInFromNewMemberCard() {
    tap("马上登录");
    ASSERT_TRUE(loginCardShows());
    signInByPhone(kDemoPassword);
    ASSERT_TRUE(runUntil([&] { return cashCardShows(); }));
    settle();
  }
  void control(const kit::Json& command) { ASSERT_TRUE(server.control(command)); }
  std::vector<kit::Json> requestsTo(const std::string& path) { return server.requestsTo(path); }

  kit::testing::TestHome home;
  testing::DemoServerFixture server;
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<ViewController> root;
  std::unique_ptr<TouchDriver> finger;
  std::vector<std::string> webAsks;
  int postAsks = 0;
};

}  // namespace
}  // namespace mirthly
