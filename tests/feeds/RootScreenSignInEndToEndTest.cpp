// Signing in from the root screen: the "my" and "release" buttons signed out and in, the phone and
// WeChat sign-in from the cards, and the registration and reset screens the cards open.
#include <chrono>
#include <thread>

#include "account/MyViewController.h"
#include "detail/DetailViewController.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextView.h"
#include "tests/feeds/RootScreenMemberTestSupport.h"

namespace mirthly {
namespace {

class RootScreenSignInEndToEndTest : public RootScreenMemberTest {
 protected:
  // On the registration screen: a code asked for `phone`, and the form filled with it and sent.
  void sendTheForm(const std::string& phone, const std::string& nickname) {
    fill("输入手机号码", phone);
    tap("获取验证码");
    ASSERT_TRUE(runUntil([&] { return kit::Toast::lastMessage() == "验证码已发送"; }));
    const std::string code = server.smsCode(phone);
    ASSERT_FALSE(code.empty()) << "no code sent to " << phone;
    fill("短信验证码", code);
    fill("设置密码6-10位", "secret1");
    fill("确认密码", "secret1");
    fill("设置昵称", nickname);
    tap("注册账号");
  }
  // The same, waited for until the member is signed in.
  void registerOnTheForm(const std::string& phone, const std::string& nickname) {
    ASSERT_NO_FATAL_FAILURE(sendTheForm(phone, nickname));
    ASSERT_TRUE(runUntil([&] { return MemberSession::isLoggedIn(); }));
    settle(1);
  }
  // A row of the tab on show, whole in the window.
  std::shared_ptr<kit::TableViewCell> rowOnShow() {
    const kit::Rect screen = window->bounds();
    return find<kit::TableViewCell>(window, [&](const kit::TableViewCell& cell) {
      const kit::Rect at = cell.convertRectTo(cell.bounds(), window.get());
      return at.minX() >= 0 && at.maxX() <= screen.maxX() && at.minY() >= 64 &&
             at.maxY() <= screen.maxY() - 49;
    });
  }
  // Taps the middle of a joke row (its text): the row's detail screen opens.
  void openAJokesDetail() {
    auto tab = labelWithText("段子");
    ASSERT_TRUE(tab);
    finger->tap(*tab);
    settle(1);
    ASSERT_TRUE(runUntil([&] { return rowOnShow() != nullptr; }));
    settle(1);
    auto row = rowOnShow();
    ASSERT_TRUE(row);
    finger->tap(row->convertPointTo(row->bounds().center(), window.get()));
    settle(1);
    auto nav = root->navigationController();
    ASSERT_TRUE(runUntil([&] {
      return nav->viewControllers().size() == 2 &&
             std::dynamic_pointer_cast<DetailViewController>(nav->topViewController());
    })) << "the row opens its detail screen";
    settle(1);
  }
  bool cashCardAnywhere() { return labelWithText("给你发来一个现金红包") != nullptr; }
};

TEST_F(RootScreenSignInEndToEndTest, SignedOutButtonsAskForSignInAndAPhoneSignInOpensThemUp) {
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
  EXPECT_EQ(my->InfoUrl(), server.baseUrl() + "/My");
  EXPECT_TRUE(webAsks.empty());
  tap("返回");
  ASSERT_EQ(nav->topViewController(), root);
  tapImage("release");
  EXPECT_EQ(postAsks, 1);
  EXPECT_FALSE(loginCardShows());

  // "refresh" brings the member's figures again.
  const size_t refreshes = requestsTo("/Info/GetCurrMemberInfo").size();
  kit::NotificationCenter::defaultCenter().post(MemberSession::kRefreshNotification);
  EXPECT_TRUE(runUntil([&] { return requestsTo("/Info/GetCurrMemberInfo").size() > refreshes; }));
}

// A host that floods cookies (here another port of the demo server's host, which shares its
// cookies) cannot lock the member out: the store keeps 50 of them, a request carries about 8 KB,
// and the demo server, which refuses header lines of more than 8 KiB, takes the sign-in.
TEST_F(RootScreenSignInEndToEndTest, APhoneSignInGoesThroughAfterTheHostFloodedItsCookies) {
  httplib::Server flooder;
  flooder.Get("/flood", [](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 200; ++i) {
      res.set_header("Set-Cookie",
                     "flood" + std::to_string(i) + "=" + std::string(1024, 'f') + "; Path=/");
    }
    res.set_content("{}", "application/json");
  });
  const int port = flooder.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { flooder.listen_after_bind(); });
  while (!flooder.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  launch();
  closeStartUpCard();
  bool flooded = false;
  kit::HttpClient().GET("http://127.0.0.1:" + std::to_string(port) + "/flood", {},
                        [&](const kit::HttpResponse&, const kit::HttpError*) { flooded = true; });
  ASSERT_TRUE(runUntil([&] { return flooded; }));
  flooder.stop();
  serving.join();
  EXPECT_EQ(kit::CookieStorage::shared().cookies().size(),
            kit::CookieStorage::kMaximumCookiesPerHost);

  tapImage("my");
  ASSERT_TRUE(loginCardShows());
  signInByPhone(kDemoPassword);
  ASSERT_TRUE(runUntil([&] { return MemberSession::isLoggedIn(); }));
  EXPECT_LE(kit::CookieStorage::shared().cookies().size(),
            kit::CookieStorage::kMaximumCookiesPerHost);
}

// WeChat sign-in from the login card the new-member card leads to: only an installed WeChat that
// hands over its user reaches the server, with the nine fields; only an accepted answer signs in,
// and any other leaves the card without a word.
TEST_F(RootScreenSignInEndToEndTest, WeChatSignInSendsTheNineFieldsAndOnlyAnAcceptedAnswerSignsIn) {
  launch();
  ASSERT_TRUE(runUntil([&] { return newMemberCardShows(); }));
  settle();
  tap("马上登录");
  ASSERT_TRUE(loginCardShows());
  struct Case {
    const char* name;
    bool installed;
    const char* userResult;
    const char* serverStatus;  // a fault's "Status" for "/Login/App"; none: the server's own
    size_t requests;           // "/Login/App" requests sent by this tap
    bool signsIn;
  };
  const Case cases[] = {
      {"WeChat missing", false, "success", nullptr, 0, false},
      {"authorisation refused", true, "fail", nullptr, 0, false},
      {"answer not accepted", true, "success", "n", 1, false},
      {"accepted", true, "success", nullptr, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Configuration::shared().set("wechat_installed", c.installed ? "true" : "false");
    kit::Configuration::shared().set("wechat_user_result", c.userResult);
    if (c.serverStatus) {
      control(
          {{"action", "status"}, {"path", "/Login/App"}, {"status", c.serverStatus}, {"times", 1}});
    }
    const size_t before = requestsTo("/Login/App").size();
    const size_t toasts = kit::Toast::history().size();
    tap("微信一键登录");
    if (c.requests > 0) {
      ASSERT_TRUE(runUntil([&] { return requestsTo("/Login/App").size() == before + c.requests; }));
    }
    settle(1);
    const auto sent = requestsTo("/Login/App");
    ASSERT_EQ(sent.size(), before + c.requests);
    // The authorisation is forgotten whatever the server says.
    EXPECT_FALSE(kit::ShareService::shared().isWeChatAuthorized());
    EXPECT_EQ(MemberSession::isLoggedIn(), c.signsIn);
    if (!c.signsIn) {
      EXPECT_TRUE(loginCardShows());
      EXPECT_EQ(kit::Toast::history().size(), toasts);
      continue;
    }
    const kit::Json& form = sent.back()["form"];
    std::vector<std::string> names;
    for (const auto& [name, value] : form.items()) names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TerminalType", "by", "icon", "key", "nickname",
                                               "openid", "reurl", "terminalid", "unionid"}));
    const auto& config = kit::Configuration::shared();
    EXPECT_EQ(form.value("openid", ""), config.value("wechat_demo_uid"));
    EXPECT_EQ(form.value("unionid", ""), config.value("wechat_demo_unionid"));
    EXPECT_EQ(form.value("key", ""), MirthlyManager::dateString());
    EXPECT_EQ(form.value("terminalid", ""), MirthlyManager::getUUID());
    EXPECT_EQ(form.value("nickname", ""), config.value("wechat_demo_nickname"));
    EXPECT_EQ(form.value("icon", ""), config.value("wechat_demo_icon"));
    EXPECT_EQ(form.value("by", ""), MirthlyManager::GetSpreadID());
    EXPECT_EQ(form.value("reurl", ""), server.baseUrl() + "/My");
    EXPECT_EQ(form.value("TerminalType", ""), MirthlyManager::deviceString());
    // Signed in as the member the server keeps for that WeChat user, offered the cash card.
    EXPECT_FALSE(MemberSession::memberID().empty());
    EXPECT_FALSE(MemberSession::name().empty());
    EXPECT_FALSE(loginCardShows());
    EXPECT_TRUE(cashCardShows());
  }
}

// A phone sign-in that fails on the way keeps the form; only the three known network failures
// have a tip (an unreachable host here), any other failure shows nothing at all.
TEST_F(RootScreenSignInEndToEndTest, APhoneSignInThatFailsOnTheWayTellsOnlyKnownFailures) {
  launch();
  ASSERT_TRUE(runUntil([&] { return newMemberCardShows(); }));
  settle();
  tap("马上登录");
  tap("手机号登录");
  struct Case {
    const char* name;
    const char* fault;  // a fault of the server's for the next sign-in; null: the server is gone
    const char* tip;    // null: no toast
  };
  const Case cases[] = {
      {"an answer that is no JSON", "notJson", nullptr},
      {"the host cannot be reached", nullptr, " >_< 连不上主机"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t sent = requestsTo("/Login/MobileLogin").size();
    if (c.fault) {
      control({{"action", c.fault}, {"path", "/Login/MobileLogin"}, {"times", 1}});
    } else {
      server.stop();
    }
    const size_t toasts = kit::Toast::history().size();
    fill("输入手机号码", kDemoPhone);
    fill("输入密码", kDemoPassword);
    ASSERT_TRUE(finger->pressReturn());
    if (c.tip) {
      ASSERT_TRUE(runUntil([&] { return kit::Toast::lastMessage() == c.tip; }));
    } else {
      ASSERT_TRUE(runUntil([&] { return requestsTo("/Login/MobileLogin").size() > sent; }));
      settle(2);
      EXPECT_EQ(kit::Toast::history().size(), toasts);
    }
    EXPECT_FALSE(MemberSession::isLoggedIn());
    EXPECT_TRUE(labelWithText("登录手机账号"));
  }
}

// The registration and reset screens the phone card opens: leaving them brings back the card
// they came from, and a registration ends at the root screen with the cash card.
TEST_F(RootScreenSignInEndToEndTest, RegistrationAndResetScreensComeBackToTheRootScreensCards) {
  launch();
  ASSERT_TRUE(runUntil([&] { return newMemberCardShows(); }));
  settle();
  tap("马上登录");
  tap("手机号登录");
  auto nav = root->navigationController();
  ASSERT_TRUE(nav);

  tap("快速注册");
  settle();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_FALSE(labelWithText("登录手机账号"));
  tap("返回");
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_TRUE(loginCardShows());

  tap("手机号登录");
  tap("忘记密码");
  settle();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  tap("返回");
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_TRUE(labelWithText("登录手机账号"));

  tap("快速注册");
  settle();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  registerOnTheForm("13912345678", "新来的");
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(MemberSession::name(), "新来的");
  EXPECT_TRUE(cashCardShows());
  EXPECT_FALSE(loginCardShows());
}

// On a phone where the new-member packet was taken before ("IsGet" YES), a registration from the
// root screen signs the new member in and offers no cash card.
TEST_F(RootScreenSignInEndToEndTest, ARegistrationWithThePacketTakenOpensNoCashCard) {
  launch();
  closeStartUpCard();
  kit::UserDefaults::standard().setBool(MemberSession::kIsGet, true);
  kit::UserDefaults::standard().synchronize();
  relaunch();
  settle(1);
  dismissGuide();
  ASSERT_FALSE(newMemberCardShows());
  ASSERT_TRUE(MemberSession::isGet());

  tapImage("my");
  ASSERT_TRUE(loginCardShows());
  tap("手机号登录");
  tap("快速注册");
  auto nav = root->navigationController();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  registerOnTheForm("13912345679", "又来的");
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(MemberSession::name(), "又来的");
  EXPECT_TRUE(MemberSession::isGet());
  EXPECT_FALSE(cashCardShows());
  EXPECT_FALSE(newMemberCardShows());
  EXPECT_FALSE(loginCardShows());
  // No card of any kind is up over the root screen.
  EXPECT_FALSE(kit::PopupPresenter::popupViewController(root));
}

}  // namespace
}  // namespace mirthly

namespace mirthly {
namespace {

// A new member registers from a detail screen: the comment asks for the login card, its phone form
// for the registration screen. The cash red packet card the registration brings must stay usable
// wherever the member ends up: back at the root screen, or still on the detail screen when the
// member left the form before the server answered (the detail screen hears of it all the same).
TEST_F(RootScreenSignInEndToEndTest, ARegistrationFromADetailScreenEndsWithAUsableCashCard) {
  struct Case {
    const char* name;
    bool leavesTheForm;
    const char* image;  // the card's button, by image or title
    const char* title;
  };
  const Case cases[] = {
      {"back at the root, closed", false, "close_2", nullptr},
      {"back at the root, shared", false, nullptr, "分享并领取"},
      {"form left before the answer, closed", true, "close_2", nullptr},
  };
  int member = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (member == 0) {
      launch();
    } else {
      // A member who never signed in on this phone, the packet not taken.
      MemberSession::setLoggedIn(false);
      kit::CookieStorage::shared().deleteAllCookies();
      relaunch();
    }
    closeStartUpCard();
    ASSERT_FALSE(MemberSession::isGet());
    auto nav = root->navigationController();
    openAJokesDetail();

    auto comment = find<kit::TextView>(window, [](const kit::TextView&) { return true; });
    ASSERT_TRUE(comment);
    finger->tap(*comment);
    ASSERT_TRUE(finger->typeText("好笑"));
    ASSERT_TRUE(finger->pressReturn());
    settle();
    ASSERT_TRUE(loginCardShows());
    tap("手机号登录");
    tap("快速注册");
    ASSERT_EQ(nav->viewControllers().size(), 3u);
    const std::string phone = "1391234560" + std::to_string(member++);
    if (!c.leavesTheForm) {
      registerOnTheForm(phone, "从详情来的");
      EXPECT_EQ(nav->viewControllers().size(), 1u) << "back at the root";
    } else {
      control({{"action", "delay"}, {"path", "/Login/GoRegister"}, {"seconds", 2}, {"times", 1}});
      ASSERT_NO_FATAL_FAILURE(sendTheForm(phone, "没等答复的"));
      tap("返回");
      ASSERT_EQ(nav->viewControllers().size(), 2u);
      ASSERT_FALSE(MemberSession::isLoggedIn()) << "answered before the member left";
      EXPECT_TRUE(loginCardShows()) << "the form left: the login card again";
      ASSERT_TRUE(runUntil([&] { return MemberSession::isLoggedIn(); }));
      settle(1);
      EXPECT_EQ(nav->viewControllers().size(), 2u) << "still on the detail screen";
      EXPECT_FALSE(loginCardShows()) << "the detail screen heard of the registration";
    }
    ASSERT_TRUE(MemberSession::isLoggedIn());
    ASSERT_TRUE(cashCardShows());

    if (c.image) {
      tapImage(c.image);
    } else {
      tap(c.title);
    }
    settle(1);
    dismissGuide();
    EXPECT_FALSE(cashCardAnywhere());
    EXPECT_FALSE(loginCardShows());
    if (c.leavesTheForm) continue;
    // Nothing lies over the root screen any more: a row opens its detail screen.
    auto row = rowOnShow();
    ASSERT_TRUE(row);
    finger->tap(row->convertPointTo(row->bounds().center(), window.get()));
    settle(1);
    EXPECT_TRUE(runUntil([&] { return nav->viewControllers().size() == 2; }));
  }
}

}  // namespace
}  // namespace mirthly
