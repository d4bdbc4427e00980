// Registration and password reset on a scripted network: the checks of both forms, the SMS
// code countdown on the manual clock, what a successful answer writes and where it goes, and
// the keyboard offsets.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "account/ForgetKeyViewController.h"
#include "account/RegisterViewController.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/CookieStorage.h"
#include "kit/testing/FakeTransport.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ScrollView.h"
#include "tests/account/AccountTestSupport.h"

namespace mirthly {
namespace {

using kit::testing::FakeTransport;
using testing::buttonTitled;
using testing::fieldWithPlaceholder;
using testing::viewsOf;

// The registration, reset and code tests use this number to show that the forms accept it as a
// valid phone number and send it exactly as typed, not converted to ASCII digits.
const std::string kFullWidthPhone =
    "1\xEF\xBC\x93\xEF\xBC\x98\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90"
    "\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x99";  // 1 then ３８０００００００９
                                                                     // in full width

// The screen that opened the form, as the root of the navigation stack.
class Opener : public kit::ViewController,
               public RegisterViewControllerDelegate,
               public ForgetKeyViewControllerDelegate {
 public:
  // Each delegate callback is recorded here in order, with its arguments as text, so a test can
  // compare the exact sequence; the reset test clears it between its phases.
  std::vector<std::string> calls;
  // What the session and the cookie archive held when the delegate heard of the registration.
  bool loggedInAtCall = false;
  bool cookiesArchivedAtCall = false;

  // The two snapshots are taken before the call is recorded, so a test can tell what had been
  // written when the delegate heard: in a registration, the session has been written but the
  // cookie archive has not.
  void registerAccountWithBalance(const std::string& balance,
                                  const std::string& inviteCount) override {
    loggedInAtCall = MemberSession::isLoggedIn();
    cookiesArchivedAtCall =
        kit::UserDefaults::standard().objectForKey(MemberSession::kCookie).has_value();
    calls.push_back("registerAccountWithBalance " + balance + " " + inviteCount);
  }
  // The tests see this when the member leaves the registration screen by its back button.
  void nologin() override { calls.push_back("nologin"); }
  // The tests see this when the member leaves the reset screen by its back button.
  void cancelChangePassword() override { calls.push_back("cancelChangePassword"); }
};

// Each test gets a new Opener at the root of a new navigation stack and a scripted transport.
// Tests advance `home` to deliver the transport's answers and to run the countdown timers, so
// nothing happens until a test advances it.
class SmsFormTest : public testing::AccountTest {
 protected:
  SmsFormTest() {
    MirthlyManager::setApiHost("http://api.test");
    MemberSession::writeFirstLaunchDefaultsIfNeeded();
    opener = std::make_shared<Opener>();
    navigation = kit::NavigationController::create(opener);
    showWindow(navigation);
  }
  // Undoes the host set in the constructor, so it does not carry over into later tests.
  ~SmsFormTest() override { MirthlyManager::setApiHost(""); }

  // The delegate is set before the push. A screen created without one, as in
  // ARegistrationWithoutAnOpener, has nobody to call.
  std::shared_ptr<RegisterViewController> pushRegister() {
    auto screen = RegisterViewController::create();
    screen->setDelegate(opener);
    navigation->pushViewController(screen, false);
    return screen;
  }
  std::shared_ptr<ForgetKeyViewController> pushReset() {
    auto screen = ForgetKeyViewController::create();
    screen->setDelegate(opener);
    navigation->pushViewController(screen, false);
    return screen;
  }
  // Reads the top controller's view, so after every push or pop it follows whichever screen is
  // current.
  std::shared_ptr<kit::View> form() const { return navigation->topViewController()->view(); }
  std::shared_ptr<kit::TextField> field(const std::string& placeholder) const {
    return fieldWithPlaceholder(form(), placeholder);
  }
  // Matches the idle title in the normal state or any title in the countdown form, so the same
  // button is found before, during and after a countdown. Returns null unless exactly one button
  // matches.
  std::shared_ptr<kit::Button> getBtn() const {
    auto found = viewsOf<kit::Button>(form(), [](const kit::Button& b) {
      return b.titleForState(kit::ControlStateNormal) == "获取验证码" ||
             b.currentTitle().find("秒后重新发送") != std::string::npos;
    });
    return found.size() == 1 ? found.front() : nullptr;
  }
  // Fills the registration form (a field given as "" stays untouched).
  void fillRegistration(const std::string& phone, const std::string& password,
                        const std::string& again, const std::string& nickname,
                        const std::string& code) {
    // A field given as "" is skipped, not cleared, so the "empty" cases test a field that was
    // never edited.
    if (!phone.empty()) fill(field("输入手机号码"), phone);
    if (!password.empty()) fill(field("设置密码6-10位"), password);
    if (!again.empty()) fill(field("确认密码"), again);
    if (!nickname.empty()) fill(field("设置昵称"), nickname);
    if (!code.empty()) fill(field("短信验证码"), code);
  }
  // The delay is in seconds on the manual clock: the answer arrives only once `home` has advanced
  // that far.
  void answerSms(const std::string& status, const std::string& info, double delay = 0) {
    net.respondJson("POST", "/Login/SendValidCode", {{"Status", status}, {"Info", info}}, delay);
  }

  FakeTransport net;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<kit::NavigationController> navigation;
};

// The cases show the order of the checks. Completeness comes first, then the phone format, then
// the password match: "10 digits" has every field filled, so it reaches the phone check. "secret"
// against "secreT" shows that the match is case-sensitive.
TEST_F(SmsFormTest, RegistrationChecksEveryFieldAndSendsNothingOnAFault) {
  struct Case {
    const char* name;
    std::string phone, password, again, nickname, code;
    const char* toast;
  };
  const Case cases[] = {
      {"all empty", "", "", "", "", "", "请将信息填写完整"},
      {"phone empty", "", "pw", "pw", "nick", "1234", "请将信息填写完整"},
      {"password empty", "13900000001", "", "pw", "nick", "1234", "请将信息填写完整"},
      {"again empty", "13900000001", "pw", "", "nick", "1234", "请将信息填写完整"},
      {"nickname empty", "13900000001", "pw", "pw", "", "1234", "请将信息填写完整"},
      {"code empty", "13900000001", "pw", "pw", "nick", "", "请将信息填写完整"},
      {"10 digits", "1390000000", "pw", "pw", "nick", "1234", "请输入正确的手机号码"},
      {"12 digits", "139000000011", "pw", "pw", "nick", "1234", "请输入正确的手机号码"},
      {"leading 2", "23900000001", "pw", "pw", "nick", "1234", "请输入正确的手机号码"},
      {"a letter", "1390000000a", "pw", "pw", "nick", "1234", "请输入正确的手机号码"},
      {"passwords differ", "13900000001", "secret", "secreT", "nick", "1234",
       "两次输入的密码不一致"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The history is cleared for each case, so the single-toast assertion counts only this case's
    // message.
    kit::Toast::clearHistory();
    auto screen = pushRegister();
    fillRegistration(c.phone, c.password, c.again, c.nickname, c.code);
    tap(buttonTitled(form(), "注册账号"));
    ASSERT_EQ(kit::Toast::history().size(), 1u);
    EXPECT_EQ(kit::Toast::history().back().message, c.toast);
    EXPECT_EQ(kit::Toast::history().back().imageName, "picker_alert_sigh");
    // Pops back to the opener, so the next case starts on a new screen with empty fields.
    navigation->popViewControllerAnimated(false);
  }
  // Checked once over all cases: a fault never reaches the network.
  EXPECT_TRUE(net.requests().empty());
}

// The code button has its own wording. An empty phone gives a different message from the register
// button's completeness message, and a bad format gives "手机号码格式不正确" instead of "请输入正确的手机号码".
TEST_F(SmsFormTest, TheCodeButtonChecksThePhoneWithItsOwnMessages) {
  struct Case {
    std::string phone;
    const char* toast;
  };
  const Case cases[] = {
      {"", "请输入手机号码"},
      {"1390000000", "手机号码格式不正确"},
      {"139000000011", "手机号码格式不正确"},
      {"23900000001", "手机号码格式不正确"},
      {"1390000000a", "手机号码格式不正确"},
  };
  // Both screens share these checks, so every case runs once on each.
  for (bool reset : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.phone + (reset ? " reset" : " registration"));
      kit::Toast::clearHistory();
      if (reset)
        pushReset();
      else
        pushRegister();
      if (!c.phone.empty()) fill(field("输入手机号码"), c.phone);
      tap(getBtn());
      ASSERT_EQ(kit::Toast::history().size(), 1u);
      EXPECT_EQ(kit::Toast::history().back().message, c.toast);
      navigation->popViewControllerAnimated(false);
    }
  }
  EXPECT_TRUE(net.requests().empty());
}

// The clock is never advanced, so neither refusal is delivered. The test looks only at the two
// requests as they were sent.
TEST_F(SmsFormTest, FullWidthDigitsPassAndTravelUnchangedWithEachScreensCodeType) {
  answerSms("n", "发送太频繁");
  pushRegister();
  fill(field("输入手机号码"), kFullWidthPhone);
  tap(getBtn());
  pushReset();
  fill(field("输入手机号码"), kFullWidthPhone);
  tap(getBtn());
  const auto sent = net.requestsTo("/Login/SendValidCode");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].formValue("phone"), kFullWidthPhone);
  // The screens differ only in this field: "1" from registration and "2" from the reset screen.
  EXPECT_EQ(sent[0].formValue("type"), "1");
  EXPECT_EQ(sent[1].formValue("phone"), kFullWidthPhone);
  EXPECT_EQ(sent[1].formValue("type"), "2");
  // A text message goes out for each request the server reads: never sent twice.
  EXPECT_TRUE(sent[0].sendOnce);
  EXPECT_TRUE(sent[1].sendOnce);
}

// Trace with the answer at t = 0. The button is disabled, but its title stays idle until the first
// tick. At t = 1 it reads 59, at t = 59 it reads 1, and at t = 60 it reads 0 and is still
// disabled. At t = 61 it is idle and enabled again.
TEST_F(SmsFormTest, TheCountdownStartsAtTheAnswerAndFreesTheButtonAfterSixtyOneSeconds) {
  answerSms("y", "验证码已发送");
  pushRegister();
  fill(field("输入手机号码"), "13900000001");
  tap(getBtn());
  // Delivers the zero-delay answer, which starts the countdown.
  home.advance(0);  // the answer: time zero
  auto button = getBtn();
  EXPECT_EQ(lastToast(), "验证码已发送");
  EXPECT_EQ(button->currentTitle(), "获取验证码");
  EXPECT_FALSE(button->isEnabled());
  home.advance(1);
  EXPECT_EQ(button->currentTitle(), "59秒后重新发送");
  EXPECT_FALSE(button->isEnabled());
  home.advance(58);
  EXPECT_EQ(button->currentTitle(), "1秒后重新发送");
  home.advance(1);
  EXPECT_EQ(button->currentTitle(), "0秒后重新发送");
  EXPECT_FALSE(button->isEnabled());
  home.advance(1);
  EXPECT_EQ(button->currentTitle(), "获取验证码");
  EXPECT_TRUE(button->isEnabled());
  // Thirty more seconds change nothing, which shows that the timer stopped when it freed the
  // button.
  home.advance(30);  // nothing runs any more
  EXPECT_EQ(button->currentTitle(), "获取验证码");
  EXPECT_TRUE(button->isEnabled());

  // Usable again: a second code starts a second countdown.
  tap(button);
  // The second answer disables the button again, and a second request has gone out.
  home.advance(0);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(net.requestsTo("/Login/SendValidCode").size(), 2u);
}

TEST_F(SmsFormTest, TwoCodeRequestsInFlightLeaveOneCountdown) {
  answerSms("y", "验证码已发送", /*delay=*/0.5);
  pushRegister();
  fill(field("输入手机号码"), "13900000001");
  tap(getBtn());
  tap(getBtn());  // still enabled: no answer yet
  ASSERT_EQ(net.requestsTo("/Login/SendValidCode").size(), 2u);
  while (net.pendingCount() > 0) home.advance(0.01);
  auto button = getBtn();
  // One second after the answers the title reads 59, as it does with a single request.
  home.advance(1);
  EXPECT_EQ(button->currentTitle(), "59秒后重新发送");
  // At t = 61 the button is free. The next check at t = 62 shows that no leftover tick has changed
  // it back.
  home.advance(60);
  EXPECT_TRUE(button->isEnabled());
  home.advance(1);
  EXPECT_EQ(button->currentTitle(), "获取验证码");
  EXPECT_TRUE(button->isEnabled());
}

// The refusal shows the server's own Info text as the toast, and the button stays enabled with its
// idle title.
TEST_F(SmsFormTest, ARefusedCodeShowsTheServersTextAndLeavesTheButtonAlone) {
  answerSms("n", "该手机号已注册");
  pushRegister();
  fill(field("输入手机号码"), "13800000001");
  tap(getBtn());
  home.advance(0);
  EXPECT_EQ(lastToast(), "该手机号已注册");
  EXPECT_TRUE(getBtn()->isEnabled());
  home.advance(2);
  EXPECT_EQ(getBtn()->currentTitle(), "获取验证码");

  // A failed request shows nothing.
  kit::Toast::clearHistory();
  // Scripts a transport failure for the same path. Unlike a refusal, a failure shows no toast.
  net.fail("POST", "/Login/SendValidCode", -1009);
  tap(getBtn());
  home.advance(0);
  EXPECT_TRUE(kit::Toast::history().empty());
  EXPECT_TRUE(getBtn()->isEnabled());
}

TEST_F(SmsFormTest, LeavingStopsTheCountdownAndTellsTheOpener) {
  answerSms("y", "验证码已发送");
  auto screen = pushRegister();
  std::weak_ptr<RegisterViewController> weak = screen;
  fill(field("输入手机号码"), "13900000001");
  tap(getBtn());
  // Three seconds after the answer, the title reads 60 − 3 = 57.
  home.advance(3);
  auto button = getBtn();
  EXPECT_EQ(button->currentTitle(), "57秒后重新发送");
  // The bar's back button, not a plain pop, is what calls nologin on the opener.
  tap(buttonTitled(navigation->navigationBar(), "返回"));
  home.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(opener->calls, (std::vector<std::string>{"nologin"}));
  // The countdown ended with the screen: nothing ticks on behind it.
  EXPECT_EQ(button->currentTitle(), "获取验证码");
  EXPECT_TRUE(button->isEnabled());
  home.advance(5);
  EXPECT_EQ(button->currentTitle(), "获取验证码");
  // Drops both references the test holds, so that the weak pointer shows whether anything else
  // keeps the screen alive.
  button.reset();
  screen.reset();
  EXPECT_TRUE(weak.expired()) << "no timer keeps the screen alive";
  // Runs the clock past the point where the countdown would have ended, with the screen already
  // gone.
  home.advance(70);

  // The reset screen's back button says so too.
  pushReset();
  tap(buttonTitled(navigation->navigationBar(), "返回"));
  home.advance(1);
  EXPECT_EQ(opener->calls, (std::vector<std::string>{"nologin", "cancelChangePassword"}));
}

// The answer carries the member's figures and a Set-Cookie header. The test checks what goes into
// the request, the session and the cookie archive, the order the delegate sees, and the return to
// the root.
TEST_F(SmsFormTest, ARegistrationSignsInSavesTheCookiesAndReturnsToTheRoot) {
  FakeTransport::Answer answer;
  answer.body =
      R"({"Status":"y","Info":"注册成功","ID":205,"Balance":"0.00","InviteCount":0,"Name":"新人"})";
  answer.headers = {{"Set-Cookie", "sid=abc; Path=/"}};
  net.respond("POST", "/Login/GoRegister", answer);
  auto screen = pushRegister();
  fillRegistration(kFullWidthPhone, "p", "p", "新人", "4321");  // a one-character password passes
  tap(buttonTitled(form(), "注册账号"));
  // The keyboard is already closed when the tap returns, before any answer has arrived.
  EXPECT_FALSE(window->isKeyboardVisible()) << "editing ends before the request";
  home.advance(0);

  const auto sent = net.lastRequest("/Login/GoRegister");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->formValue("phone"), kFullWidthPhone);
  EXPECT_EQ(sent->formValue("password"), "p");
  EXPECT_EQ(sent->formValue("nickname"), "新人");
  EXPECT_EQ(sent->formValue("validcode"), "4321");
  EXPECT_EQ(lastToast(), "注册成功");
  EXPECT_EQ(opener->calls, (std::vector<std::string>{"registerAccountWithBalance 0.00 0"}));
  // Uses the snapshots taken inside the delegate call, which differ from the state checked after
  // the answer.
  EXPECT_TRUE(opener->loggedInAtCall) << "the session is written before the delegate hears";
  EXPECT_FALSE(opener->cookiesArchivedAtCall) << "the cookies are saved after it";
  EXPECT_TRUE(MemberSession::isLoggedIn());
  EXPECT_EQ(MemberSession::memberID(), "205");
  EXPECT_EQ(MemberSession::name(), "新人");
  EXPECT_TRUE(kit::UserDefaults::standard().objectForKey(MemberSession::kCookie));
  // The return to the root comes after the answer. By now the opener has had only the registration
  // call, with no nologin.
  home.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(opener->calls.size(), 1u) << "no nologin after a registration";
}

// Without a delegate, a successful answer still signs the member in and archives the cookie.
TEST_F(SmsFormTest, ARegistrationWithoutAnOpenerStillArchivesTheCookies) {
  FakeTransport::Answer answer;
  answer.body =
      R"({"Status":"y","Info":"注册成功","ID":206,"Balance":"0.00","InviteCount":0,"Name":"n"})";
  answer.headers = {{"Set-Cookie", "sid=def; Path=/"}};
  net.respond("POST", "/Login/GoRegister", answer);
  auto screen = RegisterViewController::create();  // nobody listens
  navigation->pushViewController(screen, false);
  fillRegistration("13900000002", "pw", "pw", "n", "1111");
  tap(buttonTitled(form(), "注册账号"));
  home.advance(0);
  EXPECT_TRUE(MemberSession::isLoggedIn());
  EXPECT_TRUE(kit::UserDefaults::standard().objectForKey(MemberSession::kCookie));
}

// The answer is delayed 5 s, and the member backs out before it arrives. The answer is still
// handled in full after the screen has been freed.
TEST_F(SmsFormTest, ARegistrationAnsweredAfterTheMemberLeftSignsInAndTellsTheOpener) {
  FakeTransport::Answer answer;
  answer.body =
      R"({"Status":"y","Info":"注册成功","ID":207,"Balance":"1.00","InviteCount":2,"Name":"迟到"})";
  answer.headers = {{"Set-Cookie", "sid=late; Path=/"}};
  answer.delay = 5;
  net.respond("POST", "/Login/GoRegister", answer);
  std::weak_ptr<RegisterViewController> weak = pushRegister();
  fillRegistration("13900000004", "pw", "pw", "迟到", "2222");
  tap(buttonTitled(form(), "注册账号"));
  tap(buttonTitled(navigation->navigationBar(), "返回"));
  home.advance(1);
  // At this point the opener has heard only nologin, and nobody is signed in yet.
  ASSERT_TRUE(weak.expired()) << "the screen is gone before the answer";
  EXPECT_EQ(opener->calls, (std::vector<std::string>{"nologin"}));
  EXPECT_FALSE(MemberSession::isLoggedIn());

  // Advancing another 5 s past the 1 s already run delivers the answer.
  home.advance(5);
  ASSERT_EQ(net.requestsTo("/Login/GoRegister").size(), 1u);
  // Leaving the screen did not cancel the request in flight.
  EXPECT_FALSE(net.requestsTo("/Login/GoRegister")[0].cancelled);
  EXPECT_EQ(lastToast(), "注册成功");
  EXPECT_TRUE(MemberSession::isLoggedIn());
  EXPECT_EQ(MemberSession::memberID(), "207");
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey(MemberSession::kBalance), "1.00");
  EXPECT_TRUE(kit::UserDefaults::standard().objectForKey(MemberSession::kCookie))
      << "the session cookie is archived";
  // The opener put its login card back when the member left; it hears of the registration so
  // that the card gives way.
  EXPECT_EQ(opener->calls,
            (std::vector<std::string>{"nologin", "registerAccountWithBalance 1.00 2"}));
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// On a refusal the form stays pushed, the delegate hears nothing, and the session stays signed
// out.
TEST_F(SmsFormTest, ARefusedRegistrationShowsTheServersTextAndStays) {
  net.respondJson("POST", "/Login/GoRegister", {{"Status", "n"}, {"Info", "验证码错误"}});
  pushRegister();
  fillRegistration("13900000003", "pw", "pw", "n", "0000");
  tap(buttonTitled(form(), "注册账号"));
  home.advance(1);
  EXPECT_EQ(lastToast(), "验证码错误");
  EXPECT_FALSE(MemberSession::isLoggedIn());
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_TRUE(opener->calls.empty());
}

// The reset form checks in the same order as registration: completeness, then phone format, then
// password match. "only the new password empty" shows that a filled confirmation does not make up
// for an empty new password.
TEST_F(SmsFormTest, ResetChecksItsFieldsThenPopsWithoutSigningIn) {
  struct Case {
    const char* name;
    std::string phone, code, password, again;
    const char* toast;
  };
  const Case cases[] = {
      {"all empty", "", "", "", "", "请将信息填写完整"},
      {"only the new password empty", "13800000001", "1234", "", "pw", "请将信息填写完整"},
      {"code empty", "13800000001", "", "pw", "pw", "请将信息填写完整"},
      {"12 digits", "138000000011", "1234", "pw", "pw", "请输入正确的手机号码"},
      {"leading 2", "23800000001", "1234", "pw", "pw", "请输入正确的手机号码"},
      {"passwords differ", "13800000001", "1234", "pw1", "pw2", "两次输入的密码不一致"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Toast::clearHistory();
    pushReset();
    if (!c.phone.empty()) fill(field("输入手机号码"), c.phone);
    if (!c.code.empty()) fill(field("短信验证码"), c.code);
    if (!c.password.empty()) fill(field("输入新密码"), c.password);
    if (!c.again.empty()) fill(field("确认密码"), c.again);
    tap(buttonTitled(form(), "确定"));
    ASSERT_EQ(kit::Toast::history().size(), 1u);
    EXPECT_EQ(kit::Toast::history().back().message, c.toast);
    navigation->popViewControllerAnimated(false);
  }
  EXPECT_TRUE(net.requests().empty());
  // Clears the list, so that the final assertion counts only calls made by the successful reset.
  opener->calls.clear();

  net.respondJson("POST", "/Login/ForgetPassword",
                  {{"Status", "y"}, {"Info", "密码修改成功，请重新登录"}});
  pushReset();
  fill(field("输入手机号码"), kFullWidthPhone);
  fill(field("短信验证码"), "5678");
  fill(field("输入新密码"), "new");
  fill(field("确认密码"), "new");
  tap(buttonTitled(form(), "确定"));
  home.advance(1);
  const auto sent = net.lastRequest("/Login/ForgetPassword");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->formValue("phone"), kFullWidthPhone);
  EXPECT_EQ(sent->formValue("password"), "new");
  EXPECT_EQ(sent->formValue("validcode"), "5678");
  EXPECT_EQ(lastToast(), "密码修改成功，请重新登录");
  // A successful reset pops back to the root but does not sign the member in.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_FALSE(MemberSession::isLoggedIn());
  EXPECT_TRUE(opener->calls.empty()) << "a successful reset tells nobody";
}

TEST_F(SmsFormTest, TheFormMovesTheEditedFieldAboveTheKeyboard) {
  // A short screen: the keyboard's top is at 480 - 216 = 264, 200 in the form.
  kit::Screen::main().setSize({375, 480});
  // The navigation is rebuilt after the screen size changes, so the layout is made for 375×480.
  navigation = kit::NavigationController::create(opener);
  showWindow(navigation);
  auto screen = pushRegister();
  auto scroll = viewsOf<kit::ScrollView>(form()).front();
  // The scroll view fills the form below the 64-point bar: 480 − 64 = 416 points tall.
  EXPECT_EQ(scroll->frame(), (kit::Rect{0, 0, 375, 480 - 64}));
  struct Case {
    const char* placeholder;
    double offset;  // field bottom + 60 - 200, when positive
  };
  // The expected offsets are clamped at zero. For the phone field, 67 + 60 − 200 = −73, which
  // gives 0.
  const Case cases[] = {
      {"输入手机号码", 0},    // bottom 67
      {"设置密码6-10位", 0},  // bottom 127: 187 < 200
      {"确认密码", 47},       // bottom 187
      {"短信验证码", 167},    // bottom 307
      {"设置昵称", 107},      // bottom 247
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placeholder);
    // A field under the keyboard cannot be touched (the keyboard takes the touch): the member
    // closes the keyboard first, and the form goes back.
    const kit::Point center = kit::testing::TouchDriver::centerOf(*field(c.placeholder));
    // The keyboard is closed only when the next field's centre lies inside the keyboard's frame. A
    // field still above the keyboard is tapped straight away, with the form still shifted.
    if (window->isKeyboardVisible() && window->keyboardFrame().contains(center)) {
      window->endEditing(true);
      EXPECT_EQ(scroll->contentOffset(), (kit::Point{0, 0}));
    }
    tap(field(c.placeholder));
    EXPECT_EQ(scroll->contentOffset(), (kit::Point{0, c.offset}));
  }
  // A typed line feed closes the keyboard; the form goes back.
  ASSERT_TRUE(touch->typeText("\n"));
  EXPECT_FALSE(window->isKeyboardVisible());
  EXPECT_EQ(scroll->contentOffset(), (kit::Point{0, 0}));
}

// The same bar colours, title colour, opacity, back button and form background are checked on each
// screen, one after the other, with a pop between them.
TEST_F(SmsFormTest, BothScreensWearTheOrangeBarWithABackButton) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    if (reset)
      pushReset();
    else
      pushRegister();
    const auto& bar = navigation->navigationBar();
    EXPECT_EQ(bar->barTintColor(), kit::Color::fromRGB(255, 110, 39));
    EXPECT_EQ(bar->titleTextAttributes().color, kit::Color::white());
    EXPECT_FALSE(bar->isTranslucent());
    EXPECT_EQ(navigation->topViewController()->title(), reset ? "忘记密码" : "注册");
    // The left side holds two items: a fixed space of −8, then the custom back button with its
    // "返回" title, image and 18-point font.
    const auto& items = navigation->topViewController()->navigationItem()->leftBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0]->isFixedSpace());
    EXPECT_EQ(items[0]->width(), -8);
    auto back = std::dynamic_pointer_cast<kit::Button>(items[1]->customView());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentTitle(), "返回");
    EXPECT_EQ(back->currentImage()->name(), "return");
    EXPECT_EQ(back->titleLabel()->font(), kit::Font::systemFont(18));
    EXPECT_EQ(form()->backgroundColor(), kit::Color::fromRGB(249, 249, 249));
    navigation->popViewControllerAnimated(false);
  }
}

}  // namespace
}  // namespace mirthly
