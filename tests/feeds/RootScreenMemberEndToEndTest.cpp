// The root screen's member half against the demo content server started in this process, over
// real HTTP, on the manual clock, driven by touches: the "my" and "release" buttons signed out and
// in, the phone sign-in from the login card, the new-member red packet offered at start-up from
// its first card to the money credited, the small red-bag button, and what the server's answers
// about the terminal and the reward decide.

#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/MyViewController.h"
#include "account/PavoPopupViewController.h"
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/ScreenRegistry.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Strings.h"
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

std::vector<kit::Json> outbox() {
  std::ifstream in(kit::ShareService::outboxPath());
  std::vector<kit::Json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(kit::Json::parse(line, nullptr, false));
  return lines;
}

size_t outboxLines() { return outbox().size(); }

double storedNumber(const char* key) {
  auto value = kit::UserDefaults::standard().objectForKey(key);
  return value ? kit::floatValue(&*value) : 0;
}

std::optional<bool> storedBool(const char* key) {
  auto value = kit::UserDefaults::standard().objectForKey(key);
  if (!value) return std::nullopt;
  return kit::boolValue(&*value);
}

class RootScreenMemberEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetApp();
    server::DemoServerOptions options;
    options.console = nullptr;
    server = std::make_unique<server::DemoServer>(options);
    ASSERT_TRUE(server->start());
    pointAtServer();
  }
  void TearDown() override {
    kit::Application::shared().setDelegate(nullptr);
    delegate.reset();
    resetApp();
    server->stop();
  }
  void pointAtServer() {
    for (const char* key : {"api_host", "web_host", "image_host", "update_host"}) {
      kit::Configuration::shared().set(key, server->baseUrl());
    }
    MirthlyManager::setApiHost(server->baseUrl());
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
    resetApp();
    pointAtServer();
    launch();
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
  void control(const kit::Json& command) {
    httplib::Client client("127.0.0.1", server->port());
    auto answer = client.Post("/__control", command.dump(), "application/json");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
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
  closeStartUpCard();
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
  EXPECT_TRUE(cashCardShows());
  EXPECT_FALSE(MemberSession::name().empty());
  tapImage("close_2");
  dismissGuide();

  // Signed in, "my" opens the member's own page, and its back button returns.
  tapImage("my");
  auto nav = root->navigationController();
  auto my = std::dynamic_pointer_cast<MyViewController>(nav->topViewController());
  ASSERT_TRUE(my);
  EXPECT_EQ(my->InfoUrl(), server->baseUrl() + "/My");
  EXPECT_TRUE(webAsks.empty());
  tap("返回");
  ASSERT_EQ(nav->topViewController(), root);
  tapImage("release");
  EXPECT_EQ(postAsks, 1);
  EXPECT_FALSE(loginCardShows());

  // "refresh" brings the member's figures again.
  const size_t refreshes = requestsTo("/Info/GetCurrMemberInfo").size();
  kit::NotificationCenter::defaultCenter().post(MemberSession::kRefreshNotification);
  EXPECT_TRUE(runUntil([&] { return requestsTo("/Info/GetCurrMemberInfo").size() > refreshes; }, 5));
}

TEST_F(RootScreenMemberEndToEndTest, TheNewMemberPacketRunsFromTheStartUpCardToTheMoneyCredited) {
  launch();
  kit::Configuration::shared().set("share_result", "success");
  // A fresh installation asks whether the packet was taken, then tells the server its terminal.
  ASSERT_TRUE(runUntil([&] { return newMemberCardShows(); }));
  settle();
  EXPECT_EQ(requestsTo("/Info/IsGetHongbao").size(), 1u);
  const auto terminals = requestsTo("/Info/UpdateTerminalInfo");
  ASSERT_EQ(terminals.size(), 1u);
  EXPECT_EQ(terminals[0]["form"].value("terminalID", ""), MirthlyManager::getUUID());
  EXPECT_EQ(terminals[0]["form"].value("terminalType", ""), MirthlyManager::deviceString());
  EXPECT_EQ(terminals[0]["form"].value("key", ""), MirthlyManager::dateString());
  EXPECT_EQ(storedBool(MemberSession::kIsGet), false);
  EXPECT_EQ(storedBool(MemberSession::kOlder), false);
  // Signed out, nothing of the member is asked for.
  EXPECT_TRUE(requestsTo("/Info/GetCurrMemberInfo").empty());

  signInFromNewMemberCard();
  const std::string id = MemberSession::memberID();
  const std::string name = MemberSession::name();
  ASSERT_FALSE(id.empty());
  ASSERT_FALSE(name.empty());
  const double balanceBefore = storedNumber(MemberSession::kBalance);

  const size_t linesBefore = outboxLines();
  tap("分享并领取");
  ASSERT_TRUE(runUntil([&] { return moneyCardShows(); }));
  settle();

  // The invitation went straight to WeChat friends with the member's name, id and the logo.
  const auto lines = outbox();
  ASSERT_EQ(lines.size(), linesBefore + 1);
  const kit::Json& invite = lines.back();
  EXPECT_EQ(invite.value("platform", ""), "wechat_friend");
  EXPECT_EQ(invite.value("title", ""), "Mirthly送你一个新人红包");
  const std::string text = "我是“" + name + "”，推荐一款看笑话的同时还能赚钱的笑话APP给你~";
  EXPECT_EQ(invite.value("text", ""), text);
  EXPECT_EQ(invite.value("description", ""), text);
  EXPECT_EQ(invite.value("url", ""), server->baseUrl() + "/Invite?memberid=" + id);
  EXPECT_GT(invite.value("imageBytes", 0), 0);

  // The reward: the amount as the server gave it, the packet taken, no red-bag button.
  EXPECT_TRUE(labelWithText("+0.5元"));
  EXPECT_TRUE(MemberSession::isGet());
  EXPECT_FALSE(redBagShows());
  EXPECT_FALSE(cashCardShows());
  const auto rewards = requestsTo("/Info/GetMyReward");
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0]["form"].value("key", ""), MirthlyManager::dateString());
  // Then the member's figures again, with the money in.
  ASSERT_TRUE(runUntil([&] { return storedNumber(MemberSession::kBalance) > balanceBefore; }));
  EXPECT_DOUBLE_EQ(storedNumber(MemberSession::kBalance), balanceBefore + 0.5);

  // A second share after the reward asks for nothing more.
  tap("好的，知道了");
  dismissGuide();
  EXPECT_FALSE(moneyCardShows());
  root->didClickOnImageIndex(0);
  settle(2);
  EXPECT_EQ(outboxLines(), linesBefore + 2);
  EXPECT_EQ(requestsTo("/Info/GetMyReward").size(), 1u);

  // The next start-up, after an update of the app, knows the packet is taken: no reward check
  // and no card, but the first guide page of the new version and the member's figures.
  const size_t refreshes = requestsTo("/Info/GetCurrMemberInfo").size();
  kit::UserDefaults::standard().setString("CFBundleShortVersionString", "0.9");
  relaunch();
  ASSERT_TRUE(runUntil([&] { return requestsTo("/Info/GetCurrMemberInfo").size() > refreshes; }));
  settle(1);
  EXPECT_EQ(requestsTo("/Info/IsGetHongbao").size(), 1u);
  EXPECT_TRUE(buttonWithImage("btn"));
  EXPECT_FALSE(newMemberCardShows());
  EXPECT_FALSE(cashCardShows());
  EXPECT_FALSE(redBagShows());
}

TEST_F(RootScreenMemberEndToEndTest, ClosingAPacketCardLeavesTheSmallRedBagWhichBringsItBack) {
  launch();
  closeStartUpCard();
  ASSERT_TRUE(redBagShows());
  EXPECT_FALSE(newMemberCardShows());
  // Signed out it brings the new-member card back, and goes while the card shows.
  tapImage("redbag");
  EXPECT_TRUE(newMemberCardShows());
  EXPECT_FALSE(redBagShows());

  // Signed in, closing the cash card leaves the button again, and it brings the cash card.
  signInFromNewMemberCard();
  tapImage("close_2");
  dismissGuide();
  ASSERT_TRUE(redBagShows());
  EXPECT_FALSE(cashCardShows());
  tapImage("redbag");
  EXPECT_TRUE(cashCardShows());
  EXPECT_FALSE(redBagShows());
  EXPECT_FALSE(MemberSession::isGet());
}

// What the start-up shows follows the server's word on the terminal and whether the member is
// signed in. "Older" is set before each start so a case that must not write it shows it.
TEST_F(RootScreenMemberEndToEndTest, TheTerminalAnswerDecidesBetweenTheCardAndTheRedBag) {
  struct Case {
    const char* name;
    bool signedIn;
    const char* terminalStatus;  // a fault's "Status" for "/Info/UpdateTerminalInfo"; none: the server's
    bool card;                   // the new-member card, else the small red-bag button alone
    bool older;
  };
  const Case cases[] = {
      // The server has not seen the terminal: "y".
      {"new terminal, signed out", false, nullptr, true, false},
      // From the second start on it answers "o".
      {"known terminal, signed out", false, nullptr, true, true},
      {"known terminal, signed in", true, nullptr, false, true},
      {"other answer, signed in", true, "n", true, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.signedIn && !MemberSession::isLoggedIn()) {
      // Signed in from the red-bag button the run before left, then the cash card closed.
      tapImage("redbag");
      signInFromNewMemberCard();
      tapImage("close_2");
      dismissGuide();
      ASSERT_TRUE(MemberSession::isLoggedIn());
    }
    control({{"action", "clear"}});
    if (c.terminalStatus) {
      control({{"action", "status"},
               {"path", "/Info/UpdateTerminalInfo"},
               {"status", c.terminalStatus},
               {"times", 1}});
    }
    kit::UserDefaults::standard().setBool(MemberSession::kOlder, true);
    const size_t asked = requestsTo("/Info/UpdateTerminalInfo").size();
    if (first) {
      launch();
    } else {
      relaunch();
    }
    first = false;
    ASSERT_TRUE(runUntil([&] { return c.card ? newMemberCardShows() : redBagShows(); }));
    settle(1);
    EXPECT_EQ(requestsTo("/Info/UpdateTerminalInfo").size(), asked + 1);
    EXPECT_EQ(newMemberCardShows(), c.card);
    EXPECT_EQ(redBagShows(), !c.card);
    EXPECT_FALSE(cashCardShows());
    EXPECT_EQ(storedBool(MemberSession::kOlder), c.older);
    EXPECT_EQ(storedBool(MemberSession::kIsGet), false);
    if (c.card) {
      tapImage("close_2");
      dismissGuide();
    }
    ASSERT_TRUE(redBagShows());
  }
}

// A share that does not go out asks for no reward; a reward the server refuses shows no money and
// leaves the packet to be taken, until the server says it was taken after all.
TEST_F(RootScreenMemberEndToEndTest, ACancelledShareOrARefusedRewardCreditsNothing) {
  launch();
  ASSERT_TRUE(runUntil([&] { return newMemberCardShows(); }));
  settle();
  signInFromNewMemberCard();

  kit::Configuration::shared().set("share_result", "cancel");
  const size_t linesBefore = outboxLines();
  tap("分享并领取");
  ASSERT_TRUE(runUntil([&] { return outboxLines() == linesBefore + 1; }));
  settle(2);
  EXPECT_EQ(outbox().back().value("result", ""), "cancel");
  EXPECT_TRUE(requestsTo("/Info/GetMyReward").empty());
  EXPECT_FALSE(moneyCardShows());
  EXPECT_FALSE(MemberSession::isGet());

  // The next start-up finds a signed-in member on a known terminal: the red-bag button.
  relaunch();
  kit::Configuration::shared().set("share_result", "success");
  ASSERT_TRUE(runUntil([&] { return redBagShows(); }));
  settle();
  tapImage("redbag");
  ASSERT_TRUE(cashCardShows());
  // This time the server refuses the reward (the demo member has it credited all the same).
  control({{"action", "status"},
           {"path", "/Info/GetMyReward"},
           {"status", "n"},
           {"info", "新人红包已领取"},
           {"times", 1}});
  tap("分享并领取");
  ASSERT_TRUE(runUntil([&] { return requestsTo("/Info/GetMyReward").size() == 1; }));
  settle(2);
  EXPECT_FALSE(moneyCardShows());
  EXPECT_FALSE(MemberSession::isGet());

  // The start-up after asks the server, which knows the packet taken: it counts as taken, the
  // first guide page shows instead of a card, and the terminal is not asked about.
  const size_t terminals = requestsTo("/Info/UpdateTerminalInfo").size();
  relaunch();
  ASSERT_TRUE(runUntil([&] { return MemberSession::isGet(); }));
  settle(1);
  EXPECT_EQ(storedBool(MemberSession::kOlder), true);
  EXPECT_TRUE(buttonWithImage("btn"));
  EXPECT_EQ(requestsTo("/Info/UpdateTerminalInfo").size(), terminals);
  EXPECT_FALSE(newMemberCardShows());
  EXPECT_FALSE(redBagShows());
}

}  // namespace
}  // namespace mirthly
