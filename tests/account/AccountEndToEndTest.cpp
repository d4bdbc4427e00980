// Registration and password reset against the demo content server started in this process,
// over real HTTP: the SMS code is read where the demo delivers it ("/__sms").

#include <gtest/gtest.h>

#include "account/ForgetKeyViewController.h"
#include "account/RegisterViewController.h"
#include "common/CookiesUtils.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/CookieStorage.h"
#include "kit/ui/NavigationController.h"
#include "tests/account/AccountTestSupport.h"
#include "tests/support/DemoServerFixture.h"

namespace mirthly {
namespace {

using testing::buttonTitled;
using testing::fieldWithPlaceholder;

// Stands in as the navigation root and as the delegate of both account screens. It records each
// callback as a string, so a test can check which callbacks arrived, in what order and with which
// figures.
class Opener : public kit::ViewController,
               public RegisterViewControllerDelegate,
               public ForgetKeyViewControllerDelegate {
 public:
  // Kept in arrival order. Registration entries read "registerAccountWithBalance <balance>
  // <inviteCount>"; the other two entries are just the method name.
  std::vector<std::string> calls;
  void registerAccountWithBalance(const std::string& balance,
                                  const std::string& inviteCount) override {
    calls.push_back("registerAccountWithBalance " + balance + " " + inviteCount);
  }
  void nologin() override { calls.push_back("nologin"); }
  void cancelChangePassword() override { calls.push_back("cancelChangePassword"); }
};

// Each test starts with the demo server running, first-launch defaults written, an empty cookie
// store, and a navigation stack whose root is a fresh Opener in the key window.
class AccountEndToEndTest : public testing::AccountTest {
 protected:
  AccountEndToEndTest() {
    // EXPECT rather than ASSERT: a server that fails to start is reported, but the rest of the
    // setup still runs.
    EXPECT_TRUE(server.start());
    MemberSession::writeFirstLaunchDefaultsIfNeeded();
    // Empties the shared cookie store so a session from an earlier test cannot make this one look
    // signed in.
    kit::CookieStorage::shared().deleteAllCookies();
    opener = std::make_shared<Opener>();
    navigation = kit::NavigationController::create(opener);
    showWindow(navigation);
  }
  // Resets the API host setting and clears cookies again, so the next test sees none of this
  // server's session.
  ~AccountEndToEndTest() override {
    MirthlyManager::setApiHost("");
    kit::CookieStorage::shared().deleteAllCookies();
  }

  // Always the top controller's view, so after a push the helpers search the account screen rather
  // than the root.
  std::shared_ptr<kit::View> form() const { return navigation->topViewController()->view(); }
  // Null when no visible field, or more than one, has this placeholder; fill then fails its
  // ASSERT.
  std::shared_ptr<kit::TextField> field(const std::string& placeholder) const {
    return fieldWithPlaceholder(form(), placeholder);
  }
  // Waits (in real time) for the server's answer to show as a toast.
  bool waitForToast() {
    // True as soon as any toast has been recorded, false after 10 seconds. Callers clear the
    // history right before the tap, so an older toast cannot satisfy the wait.
    return kit::RunLoop::main().runUntil([] { return !kit::Toast::history().empty(); }, 10);
  }
  // A failing ASSERT here only leaves this helper; the calling test goes on, and its later checks
  // report the failure.
  void askForCode(const std::string& phone) {
    fill(field("输入手机号码"), phone);
    kit::Toast::clearHistory();
    tap(buttonTitled(form(), "获取验证码"));
    ASSERT_TRUE(waitForToast());
    ASSERT_EQ(lastToast(), "验证码已发送");
  }

  // Members are destroyed in reverse order, so the navigation stack and opener go before the
  // server fixture.
  testing::DemoServerFixture server;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<kit::NavigationController> navigation;
};

TEST_F(AccountEndToEndTest, ANewMemberRegistersWithTheTextedCode) {
  auto screen = RegisterViewController::create();
  screen->setDelegate(opener);
  navigation->pushViewController(screen, false);
  const std::string phone = "13912345678";
  askForCode(phone);
  const std::string code = server.smsCode(phone);
  ASSERT_FALSE(code.empty());

  // A wrong code first: the server's own words.
  fill(field("设置密码6-10位"), "secret1");
  fill(field("确认密码"), "secret1");
  fill(field("设置昵称"), "新来的");
  // Picks a code that surely differs from the texted one: "111111" when the real code is "000000",
  // otherwise "000000".
  fill(field("短信验证码"), code == "000000" ? "111111" : "000000");
  kit::Toast::clearHistory();
  tap(buttonTitled(form(), "注册账号"));
  ASSERT_TRUE(waitForToast());
  EXPECT_EQ(lastToast(), "验证码错误");
  EXPECT_FALSE(MemberSession::isLoggedIn());

  // The right one.
  auto codeField = field("短信验证码");
  tap(codeField);
  while (!codeField->text().empty()) codeField->deleteBackward();
  ASSERT_TRUE(touch->typeText(code));
  kit::Toast::clearHistory();
  tap(buttonTitled(form(), "注册账号"));
  ASSERT_TRUE(waitForToast());
  EXPECT_EQ(lastToast(), "注册成功");
  // Moves the manual clock one second. The checks below expect the delegate call and the pop to
  // have happened by then.
  home.advance(1);

  EXPECT_TRUE(MemberSession::isLoggedIn());
  EXPECT_EQ(MemberSession::name(), "新来的");
  EXPECT_FALSE(MemberSession::memberID().empty());
  ASSERT_EQ(opener->calls.size(), 1u);
  // The opener hears the figures the server gave, as stored for the member.
  auto& defaults = kit::UserDefaults::standard();
  // value_or(nullptr) makes a missing key describe as null instead of failing to dereference. The
  // text must match what the delegate was sent, character for character.
  EXPECT_EQ(
      opener->calls[0],
      "registerAccountWithBalance " +
          kit::describe(defaults.objectForKey(MemberSession::kBalance).value_or(nullptr)) + " " +
          kit::describe(defaults.objectForKey(MemberSession::kInviteCount).value_or(nullptr)));
  // Only the root remains: the registration screen was popped.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);

  // The archived session is the server's: restored into an empty store, it is still signed in.
  const std::string archive = kit::UserDefaults::standard().stringForKey(MemberSession::kCookie);
  ASSERT_FALSE(archive.empty());
  // Drops the live cookies, then restores them from the archive alone. A successful member-info
  // request therefore proves the archive carries the server's session.
  kit::CookieStorage::shared().deleteAllCookies();
  CookiesUtils::sharedCookiesUtils().setCookies();
  std::optional<ApiReply> member;
  // The handle from send is kept in a local for the whole wait below.
  auto memberRequest = MirthlyRequest("/Info/GetCurrMemberInfo").send([&](const ApiReply& reply) {
    member = reply;
  });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return member.has_value(); }, 10));
  EXPECT_TRUE(member->isSuccess()) << member->info();
}

TEST_F(AccountEndToEndTest, AMemberResetsThePasswordAndSignsInWithTheNewOne) {
  auto screen = ForgetKeyViewController::create();
  screen->setDelegate(opener);
  navigation->pushViewController(screen, false);
  const std::string phone = "13800000001";
  askForCode(phone);
  const std::string code = server.smsCode(phone);
  ASSERT_FALSE(code.empty());
  fill(field("短信验证码"), code);
  fill(field("输入新密码"), "fresh99");
  fill(field("确认密码"), "fresh99");
  kit::Toast::clearHistory();
  tap(buttonTitled(form(), "确定"));
  ASSERT_TRUE(waitForToast());
  EXPECT_EQ(lastToast(), "密码修改成功，请重新登录");
  home.advance(1);
  // The reset screen was popped, yet neither delegate method was called (checked just below).
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_FALSE(MemberSession::isLoggedIn());
  EXPECT_TRUE(opener->calls.empty());

  std::optional<ApiReply> signIn;
  // Signs in through the API directly, bypassing any screen, to prove the new password is the one
  // the server now holds.
  auto signInRequest =
      MirthlyRequest("/Login/MobileLogin")
          .setForm({{"phone", phone}, {"pwd", "fresh99"}, {"key", MirthlyManager::dateString()}})
          .send([&](const ApiReply& reply) { signIn = reply; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return signIn.has_value(); }, 10));
  EXPECT_TRUE(signIn->isSuccess()) << signIn->info();
}

TEST_F(AccountEndToEndTest, AResetWithAWrongCodeShowsTheServersText) {
  auto screen = ForgetKeyViewController::create();
  screen->setDelegate(opener);
  navigation->pushViewController(screen, false);
  askForCode("13800000002");
  const std::string code = server.smsCode("13800000002");
  // The same trick as in the registration test: a code guaranteed to differ from the texted one.
  fill(field("短信验证码"), code == "000000" ? "111111" : "000000");
  fill(field("输入新密码"), "x");
  fill(field("确认密码"), "x");
  kit::Toast::clearHistory();
  tap(buttonTitled(form(), "确定"));
  ASSERT_TRUE(waitForToast());
  EXPECT_EQ(lastToast(), "验证码错误");
  // On a failed reset the screen stays pushed above the root.
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

}  // namespace
}  // namespace mirthly
