// The member's "my" page against the demo server, driven by taps on the page: the signed-in flag
// the page reports (from the API host only), sign-in from the page's own login card, settings,
// share values, opening a page, binding failures, back, and the same commands from another host.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account/MyViewController.h"
#include "account/PavoPopupViewController.h"
#include "account/SettingViewController.h"
#include "common/CookiesUtils.h"
#include "common/PullRefreshView.h"
#include "common/ShareDomain.h"
#include "kit/controls/ProgressOverlay.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/WriteCheck.h"
#include "kit/services/PopupPresenter.h"
#include "kit/testing/FullDisk.h"
#include "kit/ui/AlertView.h"
#include "tests/account/WebPageTestSupport.h"

namespace mirthly {
namespace {

namespace fs = std::filesystem;
using testing::buttonTitled;
using testing::fieldWithPlaceholder;

class MyPageEndToEndTest : public testing::WebPageEndToEndTest {
 protected:
  MyPageEndToEndTest() {
    MemberSession::writeFirstLaunchDefaultsIfNeeded();
    refreshToken = kit::NotificationCenter::defaultCenter().addObserver(
        MemberSession::kRefreshNotification, [this](const kit::Notification&) { ++refreshes; });
  }

  std::shared_ptr<MyViewController> openMy(const std::string& url, const std::string& text) {
    auto page = MyViewController::create(url);
    navigation->pushViewController(page, false);
    EXPECT_TRUE(runUntil([&] { return shows(*page, text); })) << url;
    EXPECT_TRUE(runUntil([&] { return settled(*page); })) << url;
    settle();
    return page;
  }
  std::string my() const { return server.baseUrl() + "/My"; }
  static void setLoggedIn(bool value) {
    kit::UserDefaults::standard().setBool(MemberSession::kLogin, value);
  }
  bool loginCardShows() const { return buttonTitled(window, "微信一键登录") != nullptr; }

  int refreshes = 0;
  kit::ObserverToken refreshToken;
};

TEST_F(MyPageEndToEndTest, SignedOutThePageClearsTheFlagAndItsLoginCardSignsInAndReloads) {
  setLoggedIn(true);
  auto page = openMy(my(), "登录");
  EXPECT_EQ(page->title(), "我的");
  // The server sees no member: the page says so, and only the flag changes.
  EXPECT_FALSE(MemberSession::isLoggedIn());
  EXPECT_EQ(refreshes, 0);

  tapPage("登录");
  ASSERT_TRUE(loginCardShows());
  tap(buttonTitled(window, "手机号登录"));
  settle();
  fill(fieldWithPlaceholder(window, "输入手机号码"), "13800000001");
  fill(fieldWithPlaceholder(window, "输入密码"), "demo1234");
  const size_t pagesBefore = server.requestsTo("/My").size();
  ASSERT_TRUE(touch->pressReturn());
  ASSERT_TRUE(runUntil([&] { return shows(*page, "余额（元）"); }));
  settle(1);
  EXPECT_TRUE(MemberSession::isLoggedIn());
  EXPECT_EQ(refreshes, 1);
  // Loaded once more, through "refresh"; the red packet not taken yet, its card shows.
  EXPECT_EQ(server.requestsTo("/My").size(), pagesBefore + 1);
  EXPECT_TRUE(buttonTitled(window, "分享并领取"));
  EXPECT_FALSE(buttonTitled(window, "微信一键登录"));
  // The cookies of the sign-in reach the page: it shows the member.
  EXPECT_TRUE(shows(*page, "ID 101"));
}

// The disks a sign-out may meet full, and what was on them before.
struct FullDiskCase {
  const char* name;
  kit::testing::FullDisk::Kind disk;
  // What is in the place of the room the settings keep when the disk fills: "reserve" (made at
  // the sign-in's save), "none" (never made, or used up), "fifo" or "directory".
  std::string inReservePlace = "reserve";
  // The settings file holds the session itself, as earlier versions kept it, and no save has
  // moved it apart since the update.
  bool earlierVersionsHome = false;
  // The server offered a share domain of a megabyte before the disk filled.
  bool hugeShareDomain = false;
  // The process dies between the write into the room kept and its rename.
  bool killedBeforeTheRename = false;
  // The sign-out reaches the disk (otherwise the member is told it did not).
  bool saved = true;
};

// The settings of an earlier version: one file, the session in it, nothing kept apart.
void turnIntoAnEarlierVersionsHome() {
  const fs::path file = kit::UserDefaults::standard().file();
  const fs::path apart = fs::path(file) += ".apart";
  kit::Json settings = *kit::plist::readFromFile(file);
  const kit::Json session = *kit::plist::readFromFile(apart);
  for (const auto& [key, value] : session.items()) settings[key] = value;
  ASSERT_TRUE(kit::plist::writeToFile(settings, file));
  ASSERT_TRUE(kit::files::remove(apart));
  kit::UserDefaults::resetStandardForTesting();
}

TEST_F(MyPageEndToEndTest, ASignOutOnAFullDiskStaysAfterARestart) {
  using Kind = kit::testing::FullDisk::Kind;
  const FullDiskCase cases[] = {
      {"every overwrite refused, as on btrfs", Kind::CopiesOnWrite},
      {"no room kept", Kind::WritesInPlace, "none"},
      {"no room kept, every overwrite refused", Kind::CopiesOnWrite, "none"},
      {"a FIFO where the room is kept", Kind::WritesInPlace, "fifo"},
      {"a directory where the room is kept", Kind::CopiesOnWrite, "directory"},
      {"a 1 MB share domain offered", Kind::WritesInPlace, "reserve", false, true},
      {"an earlier version's home", Kind::WritesInPlace, "reserve", true},
      {"an earlier version's home, every overwrite refused", Kind::CopiesOnWrite, "reserve", true},
      {"an earlier version's home, killed before the rename", Kind::WritesInPlace, "reserve", true,
       false, true},
      // Nothing on the disk can be written: the settings file cannot lose the session.
      {"an earlier version's home, no room kept", Kind::WritesInPlace, "none", true, false, false,
       false},
      {"a disk that takes no change", Kind::ReadOnly, "reserve", false, false, false, false},
  };
  const char* figures[] = {MemberSession::kID, MemberSession::kBalance, MemberSession::kInviteCount,
                           MemberSession::kName};
  ASSERT_TRUE(server.control({{"action", "set"}, {"shareDomain", "share.test"}}));
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Signed in as the sign-in screens leave a member: the flag, the figures, the cookies.
    bool signedIn = false;
    auto request = MirthlyRequest("/Login/MobileLogin")
                       .setForm({{"phone", "13800000001"}, {"pwd", "demo1234"}, {"key", "1"}})
                       .send([&](const ApiReply& reply) {
                         ASSERT_TRUE(reply.isSuccess());
                         MemberSession::recordSignIn(reply, /*withName=*/true);
                         signedIn = true;
                       });
    ASSERT_TRUE(runUntil([&] { return signedIn; }));
    // The new-member packet taken long ago: a settings file made anew would offer it again.
    kit::UserDefaults::standard().setBool(MemberSession::kIsGet, true);
    kit::UserDefaults::standard().setString(ShareDomain::kKey, "share.test");
    kit::Json stored;
    for (const char* key : figures) stored[key] = *kit::UserDefaults::standard().objectForKey(key);
    EXPECT_EQ(stored[MemberSession::kID], 101);

    if (c.hugeShareDomain) {
      ASSERT_TRUE(server.control({{"action", "set"}, {"shareDomain", std::string(1 << 20, 'a')}}));
      bool fetched = false;
      auto domain = ShareDomain::fetch([&] { fetched = true; });
      ASSERT_TRUE(runUntil([&] { return fetched; }));
      EXPECT_EQ(ShareDomain::stored(), "share.test") << "refused, the one stored kept";
      ASSERT_TRUE(server.control({{"action", "set"}, {"shareDomain", "share.test"}}));
    }
    openMy(my(), "邀请好友赚红包");
    // After the page's own save of the flag: the update's first launch meets a full disk.
    if (c.earlierVersionsHome) turnIntoAnEarlierVersionsHome();
    const fs::path file = kit::UserDefaults::standard().file();
    const fs::path reserve = fs::path(file) += ".reserve";
    if (c.inReservePlace != "reserve") {
      ASSERT_TRUE(kit::files::remove(reserve));
    }
    if (c.inReservePlace == "fifo") {
      ASSERT_EQ(::mkfifo(reserve.c_str(), 0600), 0);
    } else if (c.inReservePlace == "directory") {
      ASSERT_TRUE(kit::files::createDirectories(reserve / "d"));
    }

    std::optional<kit::testing::FullDisk> full;
    full.emplace(c.disk);
    // What a kill just before the rename of the room kept over the settings leaves on disk.
    const fs::path leftByTheKill = home.path() / "killed";
    bool killed = false;
    if (c.killedBeforeTheRename) {
      kit::files::setNameCheckForTesting([&](const fs::path& path, kit::files::NameChange) {
        if (path == file && !killed) {
          killed = true;
          fs::create_directory(leftByTheKill);
          for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            if (entry.is_regular_file()) fs::copy(entry.path(), leftByTheKill);
          }
        }
        return 0;
      });
    }
    tapPage("设置");
    tap(buttonTitled(window, "退出当前登录"));
    settle();
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_FALSE(MemberSession::isLoggedIn()) << "signed out for this run in any case";
    const auto alerts = kit::AlertView::visibleAlerts();
    EXPECT_EQ(alerts.size(), c.saved ? 0u : 1u);
    if (!alerts.empty()) {
      EXPECT_EQ(alerts.back()->message(), SettingViewController::kSignOutNotSaved);
      tap(buttonTitled(window, "好"));
      settle();
    }
    if (c.killedBeforeTheRename) {
      ASSERT_TRUE(killed) << "the sign-out went through the room kept";
      ASSERT_TRUE(kit::files::remove(file.parent_path()));
      fs::rename(leftByTheKill, file.parent_path());
    }

    // A new launch, on the disk still full, reads the settings and the cookies from disk.
    kit::CookieStorage::shared().deleteAllCookies();
    kit::UserDefaults::resetStandardForTesting();
    EXPECT_FALSE(MemberSession::writeFirstLaunchDefaultsIfNeeded());
    CookiesUtils::sharedCookiesUtils().setCookies();
    full.reset();
    kit::UserDefaults& defaults = kit::UserDefaults::standard();
    EXPECT_EQ(MemberSession::isLoggedIn(), !c.saved);
    EXPECT_EQ(defaults.objectForKey(MemberSession::kCookie).has_value(), !c.saved);
    EXPECT_EQ(kit::CookieStorage::shared().cookies().empty(), c.saved);
    for (const char* key : figures) EXPECT_EQ(defaults.objectForKey(key), stored[key]) << key;
    EXPECT_EQ(defaults.objectForKey(MemberSession::kIsGet), kit::Json(true));
    EXPECT_EQ(ShareDomain::stored(), "share.test");
    if (c.saved) {
      // The server sees nobody: the page offers the sign-in.
      openMy(my(), "登录");
      EXPECT_FALSE(MemberSession::isLoggedIn());
    }
    navigation->popToRootViewControllerAnimated(false);
    settle();
  }
}

TEST_F(MyPageEndToEndTest, WeChatSignInFromThePagesCardStoresTheMemberAndReloads) {
  kit::UserDefaults::standard().setString(MemberSession::kName, "");
  auto page = openMy(my(), "登录");
  const size_t pagesBefore = server.requestsTo("/My").size();
  tapPage("登录");
  tap(buttonTitled(window, "微信一键登录"));
  ASSERT_TRUE(runUntil([&] { return MemberSession::isLoggedIn() && shows(*page, "余额（元）"); }));
  settle(1);
  const auto logins = server.requestsTo("/Login/App");
  ASSERT_EQ(logins.size(), 1u);
  const kit::Json& form = logins[0]["form"];
  EXPECT_EQ(form.value("openid", ""), "oMirthlyDemoOpenId0001");
  EXPECT_EQ(form.value("unionid", ""), "oMirthlyDemoUnionId0001");
  EXPECT_EQ(form.value("reurl", ""), my());
  for (const char* key : {"key", "terminalid", "nickname", "icon", "by", "TerminalType"}) {
    EXPECT_TRUE(form.contains(key)) << key;
  }
  EXPECT_FALSE(kit::ShareService::shared().isWeChatAuthorized());
  // The figures, not the name; "refresh" once; the page loaded again; the red packet offered.
  EXPECT_FALSE(MemberSession::memberID().empty());
  EXPECT_EQ(MemberSession::name(), "");
  EXPECT_EQ(refreshes, 1);
  EXPECT_GT(server.requestsTo("/My").size(), pagesBefore);
  EXPECT_TRUE(buttonTitled(window, "分享并领取"));
}

// A registration from the page's own card: the page is told and loads again with the member.
TEST_F(MyPageEndToEndTest, ARegistrationFromThePagesCardReloadsThePage) {
  auto page = openMy(my(), "登录");
  tapPage("登录");
  tap(buttonTitled(window, "手机号登录"));
  settle();
  tap(buttonTitled(window, "快速注册"));
  settle();
  const auto form = [this] { return navigation->topViewController()->view(); };
  const std::string phone = "13912345670";
  fill(fieldWithPlaceholder(form(), "输入手机号码"), phone);
  tap(buttonTitled(form(), "获取验证码"));
  ASSERT_TRUE(runUntil([] { return kit::Toast::lastMessage() == "验证码已发送"; }));
  const std::string code = server.smsCode(phone);
  ASSERT_FALSE(code.empty());
  fill(fieldWithPlaceholder(form(), "短信验证码"), code);
  fill(fieldWithPlaceholder(form(), "设置密码6-10位"), "secret1");
  fill(fieldWithPlaceholder(form(), "确认密码"), "secret1");
  fill(fieldWithPlaceholder(form(), "设置昵称"), "页上注册的");
  const size_t pagesBefore = server.requestsTo("/My").size();
  tap(buttonTitled(form(), "注册账号"));
  ASSERT_TRUE(runUntil([] { return MemberSession::isLoggedIn(); }));
  // The registration signs in without the "refresh" of a sign-in: only the page's own reload
  // brings it the member.
  EXPECT_TRUE(runUntil([&] { return server.requestsTo("/My").size() > pagesBefore; }));
  EXPECT_EQ(refreshes, 0);
}

TEST_F(MyPageEndToEndTest, AWrongPasswordShowsTheServersWordsAndKeepsTheCard) {
  auto page = openMy(my(), "登录");
  tapPage("登录");
  tap(buttonTitled(window, "手机号登录"));
  settle();
  fill(fieldWithPlaceholder(window, "输入手机号码"), "13800000001");
  fill(fieldWithPlaceholder(window, "输入密码"), "wrong-password");
  kit::Toast::clearHistory();
  ASSERT_TRUE(touch->pressReturn());
  ASSERT_TRUE(runUntil([] { return !kit::Toast::history().empty(); }));
  settle();
  EXPECT_EQ(kit::Toast::history().back().imageName, "picker_alert_sigh");
  EXPECT_FALSE(kit::Toast::lastMessage().empty());
  EXPECT_FALSE(MemberSession::isLoggedIn());
  EXPECT_TRUE(fieldWithPlaceholder(window, "输入密码"));
  EXPECT_EQ(refreshes, 0);
}

TEST_F(MyPageEndToEndTest, TheSignedInPagesButtonsRunTheirCommands) {
  signIn();
  setLoggedIn(false);
  auto page = openMy(my(), "邀请好友赚红包");
  // The page tells the client the server sees the member.
  EXPECT_TRUE(MemberSession::isLoggedIn());

  // A pull-down loads the first page again.
  const size_t pages = server.requestsTo("/My").size();
  touch->drag(kit::testing::TouchDriver::centerOf(*page->webView()), {0, 150}, 0.5);
  // Asked again and loaded again: until then the finger below would land on a moving page.
  ASSERT_TRUE(
      runUntil([&] { return server.requestsTo("/My").size() == pages + 1 && settled(*page); }));

  // Share values are kept; the picture is not fetched.
  tapPage("分享我的主页");
  EXPECT_EQ(page->sharetitle(), "Mirthly送你一个新人红包");
  EXPECT_EQ(page->type(), "1");
  EXPECT_EQ(page->shareurl(), server.baseUrl() + "/Invite?memberid=101");
  EXPECT_EQ(page->imageurl(), server.baseUrl() + "/images/jokeslogo.png");
  settle(1);
  EXPECT_TRUE(server.requestsTo("/images/jokeslogo.png").empty());

  // WeChat missing: the overlay tip with the error picture.
  kit::Configuration::shared().set("wechat_installed", "false");
  tapPage("绑定微信");
  auto tip = kit::ProgressOverlay::HUDForView(page->view());
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->labelText(), MyViewController::kJumpFailedTip);
  settle(MyViewController::kTipSeconds + 0.5);
  EXPECT_FALSE(kit::ProgressOverlay::HUDForView(page->view()));
  kit::Configuration::shared().set("wechat_installed", "true");
  kit::Configuration::shared().set("wechat_user_result", "fail");
  tapPage("绑定微信");
  ASSERT_TRUE(runUntil([&] {
    auto hud = kit::ProgressOverlay::HUDForView(page->view());
    return hud && hud->labelText() == MyViewController::kBindingFailedTip;
  }));
  settle(MyViewController::kTipSeconds + 0.5);

  // Open: the invitation page as a web page of its own.
  tapPage("邀请好友赚红包");
  ASSERT_TRUE(runUntil([&] { return top() && shows(*top(), "分享邀请"); }));
  EXPECT_EQ(top()->InfoUrl(), server.baseUrl() + "/my/Invite");
  navigation->popViewControllerAnimated(false);
  settle();

  // Settings, pushed without the bottom bar.
  tapPage("设置");
  auto settings = std::dynamic_pointer_cast<SettingViewController>(navigation->topViewController());
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->hidesBottomBarWhenPushed());
  navigation->popViewControllerAnimated(false);
  settle();

  // Back: "refresh" and the root screen.
  settle(1);
  const int before = refreshes;
  tap(buttonTitled(window, "返回"));
  settle();
  EXPECT_EQ(refreshes, before + 1);
  EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(MyPageEndToEndTest, OnlyTheApiHostsPageSetsTheFlagAndNoOtherHostsPageRunsCommands) {
  testing::DemoServerFixture other;
  ASSERT_TRUE(other.start(testing::DemoServerFixture::Hosts::Unchanged));
  // The other server as the web host: its page may ask for the login card, not set the flag.
  kit::Configuration::shared().set("web_host", other.baseUrl());
  setLoggedIn(true);
  openMy(other.baseUrl() + "/My", "登录");
  settle(1);
  EXPECT_TRUE(MemberSession::isLoggedIn());
  tapPage("登录");
  EXPECT_TRUE(loginCardShows());
  kit::PopupPresenter::dismissPopupViewController(navigation->topViewController());
  settle(1);

  // A host that is neither: nothing at all.
  kit::Configuration::shared().set("web_host", server.baseUrl());
  navigation->popViewControllerAnimated(false);
  openMy(other.baseUrl() + "/My", "登录");
  settle(1);
  tapPage("登录");
  EXPECT_FALSE(loginCardShows());
  EXPECT_TRUE(MemberSession::isLoggedIn());
  other.stop();
}

TEST_F(MyPageEndToEndTest, TheWebHostsLoginPageLoadsHere) {
  openMy(server.baseUrl() + "/login?reurl=" + my(), "请在 Mirthly 客户端中登录后再打开本页面。");
  EXPECT_EQ(server.requestsTo("/login").size(), 1u);
}

}  // namespace
}  // namespace mirthly
