// The sign-in cards: the login choice, the phone form's checks and keyboard lift, and the
// customer-service card's copy, all through touches and typing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "account/BackgroundView.h"
#include "account/PavoPopupViewController.h"
#include "common/MemberSession.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/services/PopupPresenter.h"
#include "tests/account/AccountTestSupport.h"

namespace mirthly {
namespace {

using testing::buttonTitled;
using testing::buttonWithImage;
using testing::fieldWithPlaceholder;
using testing::labelWithText;
using testing::viewsOf;

// Holds one delegate call with the phone and password it carried, left empty for calls without
// them, and whether the keyboard was up at that moment.
struct Call {
  explicit Call(std::string n, std::string p = "", std::string k = "")
      : name(std::move(n)), phone(std::move(p)), key(std::move(k)) {}
  std::string name;
  std::string phone;
  std::string key;
  // Set by the presenter when it records the call, not by the constructor.
  bool keyboardUp = false;
};

class SignInPresenter : public kit::ViewController, public PavoPopupViewControllerDelegate {
 public:
  std::vector<Call> calls;

  // Closing also dismisses the popup from this presenter, so the card leaves once the fade ends.
  void closeButtonClicked(PavoPopupViewController&) override {
    calls.push_back(Call("closeButtonClicked"));
    kit::PopupPresenter::dismissPopupViewController(shared_from_this());
  }
  bool wexinlogin(PavoPopupViewController&) override { return note(Call("wexinlogin")); }
  bool fastlogin(PavoPopupViewController&, const std::string& phone,
                 const std::string& key) override {
    return note(Call("fastlogin", phone, key));
  }
  bool fastregister(PavoPopupViewController&) override { return note(Call("fastregister")); }
  bool forgetKey(PavoPopupViewController&) override { return note(Call("forgetKey")); }

 private:
  // Reads the key window's keyboard at the instant the card calls, so tests can prove the card
  // ended editing before telling the presenter.
  bool note(Call call) {
    auto window = kit::Application::shared().keyWindow();
    call.keyboardUp = window && window->isKeyboardVisible();
    calls.push_back(std::move(call));
    return true;
  }
};

class PopupLoginCardsTest : public testing::AccountTest {
 protected:
  PopupLoginCardsTest() {
    // Marks the packet as taken, so closes go straight to closeButtonClicked without the reminder.
    kit::UserDefaults::standard().setBool(MemberSession::kIsGet, true);
    presenter = std::make_shared<SignInPresenter>();
    showWindow(presenter);
  }

  // over lets a test present on another screen; without it the card goes on the recording
  // presenter. The fade wait puts the card on screen before any touch.
  void present(int type, const std::shared_ptr<kit::ViewController>& over = nullptr) {
    card = PavoPopupViewController::create(type);
    card->setDelegate(presenter);
    kit::PopupPresenter::presentPopupViewController(over ? over : presenter, card);
    touch->wait(kit::PopupPresenter::fadeDuration);
  }
  // Finds the phone form as the superview of its heading, and gives null unless that superview is
  // a BackgroundView.
  std::shared_ptr<BackgroundView> phoneForm() const {
    auto heading = labelWithText(window, "登录手机账号");
    return heading ? std::dynamic_pointer_cast<BackgroundView>(heading->superview()) : nullptr;
  }
  // Lets the keyboard lift or drop end, so the card takes touches again.
  void settle() { touch->wait(BackgroundView::kLiftSeconds + 0.05); }

  std::shared_ptr<SignInPresenter> presenter;
  std::shared_ptr<PavoPopupViewController> card;
};

TEST_F(PopupLoginCardsTest, PhoneFormChecksItsFieldsBeforeTellingThePresenter) {
  const std::string fullWidth =
      "1\xEF\xBC\x93\xEF\xBC\x98\xEF\xBC\x90\xEF\xBC\x90"
      "\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90"
      "\xEF\xBC\x91";  // 1 then ３８００００００００１ in full width
  struct Case {
    const char* name;
    std::string phone;
    std::string key;
    std::string toast;      // "" when the form passes
    std::string sentPhone;  // what the presenter receives
  };
  // Empty fields are checked before the format, and both empty give a combined message. Ten and
  // twelve digits, a leading 2 and a letter all fail the format. A blank password passes because
  // only emptiness is checked, and it is sent as typed.
  const Case cases[] = {
      {"both empty", "", "", "请输入手机号码和密码", ""},
      {"phone empty", "", "pw", "请输入手机号码", ""},
      {"password empty", "13800000001", "", "请输入密码", ""},
      {"10 digits", "1380000000", "pw", "手机号码格式不正确", ""},
      {"12 digits", "138000000011", "pw", "手机号码格式不正确", ""},
      {"leading 2", "23800000001", "pw", "手机号码格式不正确", ""},
      {"a letter", "1380000000a", "pw", "手机号码格式不正确", ""},
      {"11 digits", "13800000001", "demo1234", "", "13800000001"},
      {"full-width digits go out unchanged", fullWidth, "pw", "", fullWidth},
      {"a full-width first digit", "\xEF\xBC\x91" + fullWidth.substr(1), "pw", "手机号码格式不正确",
       ""},
      {"a blank password", "13800000001", " ", "", "13800000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Toast::clearHistory();
    presenter->calls.clear();
    present(PopupViewTypePhoneLogin);
    // Empty values are not typed at all, so no editing begins in that field.
    if (!c.phone.empty()) fill(fieldWithPlaceholder(window, "输入手机号码"), c.phone);
    if (!c.key.empty()) fill(fieldWithPlaceholder(window, "输入密码"), c.key);
    // Typing raises the keyboard, and waiting out its lift lets the form take the tap.
    settle();
    tap(buttonTitled(window, "马上登录"));
    if (c.toast.empty()) {
      ASSERT_EQ(presenter->calls.size(), 1u);
      EXPECT_EQ(presenter->calls[0].name, "fastlogin");
      EXPECT_EQ(presenter->calls[0].phone, c.sentPhone);
      EXPECT_EQ(presenter->calls[0].key, c.key);
      // A passing form ends editing before calling fastlogin, so the recorded keyboardUp is false.
      EXPECT_FALSE(presenter->calls[0].keyboardUp);
      EXPECT_TRUE(kit::Toast::history().empty());
    } else {
      EXPECT_TRUE(presenter->calls.empty());
      ASSERT_EQ(kit::Toast::history().size(), 1u);
      EXPECT_EQ(kit::Toast::history().back().message, c.toast);
      // Every refusal shows its own message with the same alert picture and sends nothing.
      EXPECT_EQ(kit::Toast::history().back().imageName, "picker_alert_sigh");
      // The fields keep what was typed.
      EXPECT_EQ(fieldWithPlaceholder(window, "输入手机号码")->text(), c.phone);
    }
  }
}

TEST_F(PopupLoginCardsTest, ReturnKeyOfThePasswordLogsIn) {
  present(PopupViewTypePhoneLogin);
  auto key = fieldWithPlaceholder(window, "输入密码");
  // The password field has a Join return key and secure entry, and the phone field takes a number
  // pad.
  EXPECT_EQ(key->returnKeyType(), kit::ReturnKeyType::Join);
  EXPECT_TRUE(key->isSecureTextEntry());
  EXPECT_EQ(fieldWithPlaceholder(window, "输入手机号码")->keyboardType(),
            kit::KeyboardType::NumberPad);
  fill(fieldWithPlaceholder(window, "输入手机号码"), "13800000002");
  fill(key, "demo5678");
  // Return on the password logs in as the button would, and the keyboard is closed afterwards.
  ASSERT_TRUE(touch->pressReturn());
  ASSERT_EQ(presenter->calls.size(), 1u);
  EXPECT_EQ(presenter->calls[0].name, "fastlogin");
  EXPECT_EQ(presenter->calls[0].key, "demo5678");
  EXPECT_FALSE(window->isKeyboardVisible());
}

TEST_F(PopupLoginCardsTest, RegisterAndResetCloseTheKeyboardBeforeThePresenterHears) {
  for (const char* control : {"快速注册", "忘记密码"}) {
    SCOPED_TRACE(control);
    presenter->calls.clear();
    present(PopupViewTypePhoneLogin);
    // Three digits keep the keyboard up; the form is never submitted, so the number is not checked
    // here.
    fill(fieldWithPlaceholder(window, "输入手机号码"), "138");
    settle();
    ASSERT_TRUE(window->isKeyboardVisible());
    tap(buttonTitled(window, control));
    ASSERT_EQ(presenter->calls.size(), 1u);
    // Each control maps to its own delegate method.
    EXPECT_EQ(presenter->calls[0].name,
              control == std::string("快速注册") ? "fastregister" : "forgetKey");
    // The keyboard was already down when the presenter heard.
    EXPECT_FALSE(presenter->calls[0].keyboardUp);
  }
}

TEST_F(PopupLoginCardsTest, LoginChoiceOpensThePhoneFormAboveItAndWeChatGoesToThePresenter) {
  present(PopupViewTypeLogin);
  auto heading = labelWithText(window, "登录后可以拆红包和赚钱");
  ASSERT_TRUE(heading);
  auto choice = heading->superview();
  // The 300-wide choice card is centred at (375 - 300) / 2 = 37.5 and (667 - 272) / 2 = 197.5. The
  // 264-point buttons leave 18 points on each side, and the phone button sits 14 below the WeChat
  // one: 70 + 61 + 14 = 145.
  EXPECT_EQ(choice->frame(), (kit::Rect{37.5, (667 - 272) / 2.0, 300, 272}));
  EXPECT_EQ(buttonTitled(window, "微信一键登录")->frame(), (kit::Rect{18, 70, 264, 61}));
  EXPECT_EQ(buttonTitled(window, "微信一键登录")->currentImage()->name(), "wechat-login");
  EXPECT_EQ(buttonTitled(window, "手机号登录")->frame(), (kit::Rect{18, 145, 264, 61}));
  tap(buttonTitled(window, "微信一键登录"));
  ASSERT_EQ(presenter->calls.size(), 1u);
  // WeChat goes straight to the presenter and leaves the card up, so the phone button can be
  // tapped next.
  EXPECT_EQ(presenter->calls[0].name, "wexinlogin");

  tap(buttonTitled(window, "手机号登录"));
  auto form = phoneForm();
  ASSERT_TRUE(form);
  // The form opens over the choice, centred the same way: (667 - 273) / 2 = 197.
  EXPECT_EQ(form->frame(), (kit::Rect{37.5, (667 - 273) / 2.0, 300, 273}));
  // The choice card stays beneath the form.
  ASSERT_TRUE(choice->superview());
  const auto& layers = choice->superview()->subviews();
  // Later subviews draw on top, so the choice's lower index puts the form above it.
  EXPECT_LT(std::find(layers.begin(), layers.end(), choice),
            std::find(layers.begin(), layers.end(), form));
  // The form's close control closes the whole card.
  tap(buttonWithImage(form, "close"));
  // closeButtonClicked comes last, after wexinlogin.
  EXPECT_EQ(presenter->calls.back().name, "closeButtonClicked");
}

TEST_F(PopupLoginCardsTest, WithoutWeChatTheChoiceCardShrinks) {
  // With this setting the choice card has no WeChat button.
  kit::Configuration::shared().set("wechat_installed", "false");
  present(PopupViewTypeLogin);
  EXPECT_FALSE(buttonTitled(window, "微信一键登录"));
  auto choice = labelWithText(window, "登录后可以拆红包和赚钱")->superview();
  // Dropping the button takes 75 points off the card, 272 - 75 = 197. The phone button moves up
  // into the freed slot at y 70 (145 - 75), and the help row ends at the new bottom, 149 + 48 =
  // 197.
  EXPECT_EQ(choice->frame(), (kit::Rect{37.5, (667 - 197) / 2.0, 300, 197}));
  EXPECT_EQ(buttonTitled(window, "手机号登录")->frame(), (kit::Rect{18, 70, 264, 61}));
  EXPECT_EQ(labelWithText(window, "登录不了?")->superview()->frame(), (kit::Rect{0, 149, 300, 48}));
  // The form built from it still works.
  tap(buttonTitled(window, "手机号登录"));
  EXPECT_TRUE(phoneForm());
}

TEST_F(PopupLoginCardsTest, ThePhoneFormRisesAboveTheKeyboardAndFallsBack) {
  present(PopupViewTypePhoneLogin);
  auto form = phoneForm();
  ASSERT_TRUE(form);
  const kit::Rect resting = form->frame();
  EXPECT_EQ(resting.maxY(), 470);  // (667 + 273) / 2, under the keyboard's top at 451

  tap(fieldWithPlaceholder(window, "输入手机号码"));
  ASSERT_TRUE(window->isKeyboardVisible());
  // The lift is the keyboard's top minus the form's bottom: 667 - 216 = 451, and 451 - 470 = -19,
  // so the form moves 19 points up. Its resting frame is kept as originalFrame for the drop.
  EXPECT_EQ(form->transform(), kit::AffineTransform::makeTranslation(0, 667 - 216 - 470));
  EXPECT_FALSE(form->layer()->propertyAnimations().empty()) << "the lift is animated";
  EXPECT_EQ(form->originalFrame(), resting);
  settle();
  // After settling, typing goes into the phone field, so the lifted form still takes input.
  ASSERT_TRUE(touch->typeText("1"));

  // A taller keyboard while lifted: the card follows at once, without a new animation.
  form->layer()->prunePropertyAnimations(kit::RunLoop::main().now() + 10);
  auto& center = kit::NotificationCenter::defaultCenter();
  // The form follows the end frame's top, 367: 367 - 470 = -103.
  auto taller = kit::makeRecord(
      kit::Json{{"frameEnd", {0, 367, 375, 300}}, {"frameBegin", {0, 451, 375, 216}}});
  center.post(kit::KeyboardWillShowNotification, nullptr, taller);
  EXPECT_EQ(form->transform(), kit::AffineTransform::makeTranslation(0, 667 - 300 - 470));
  EXPECT_TRUE(form->layer()->propertyAnimations().empty());

  // The keyboard goes: back to rest.
  tap(buttonTitled(window, "马上登录"));  // one character is no number: a toast, editing ends
  EXPECT_FALSE(window->isKeyboardVisible());
  EXPECT_TRUE(form->transform().isIdentity());
  // The drop returns both the transform and the frame to rest.
  EXPECT_EQ(form->frame(), resting);

  // A keyboard that stays below the card leaves it where it is.
  auto low = kit::makeRecord(
      kit::Json{{"frameEnd", {0, 600, 375, 67}}, {"frameBegin", {0, 667, 375, 67}}});
  // A top at 600 is below the form's bottom at 470, so no lift is needed and the transform stays
  // identity.
  center.post(kit::KeyboardWillShowNotification, nullptr, low);
  EXPECT_TRUE(form->transform().isIdentity());
}

TEST_F(PopupLoginCardsTest, TheLiftLandsOnTheKeyboardAlsoOverAScreenBelowTheWindowTop) {
  // The presenting screen's view starts 100 points down the window (no parent controller).
  auto shell = std::make_shared<kit::ViewController>();
  showWindow(shell);
  auto lowered = std::make_shared<kit::ViewController>();
  // With the view 100 points down, the presenter's coordinates differ from the window's, which is
  // the case this test exercises.
  lowered->view()->setFrame({0, 100, 375, 567});
  shell->view()->addSubview(lowered->view());
  card = PavoPopupViewController::create(PopupViewTypePhoneLogin);
  card->setDelegate(presenter);
  kit::PopupPresenter::presentPopupViewController(lowered, card);
  touch->wait(kit::PopupPresenter::fadeDuration);

  auto form = phoneForm();
  ASSERT_TRUE(form);
  fill(fieldWithPlaceholder(window, "输入手机号码"), "1");
  settle();
  // Converting to null gives window coordinates, where the keyboard frame is measured.
  const kit::Rect onWindow = form->convertRectTo(form->bounds(), nullptr);
  // The form's bottom lands exactly on the keyboard's top.
  EXPECT_DOUBLE_EQ(onWindow.maxY(), window->keyboardFrame().y());
}

TEST_F(PopupLoginCardsTest, ServiceCardCopiesTheAccountWhenTheHeldPressEnds) {
  // The service card shows this configured account.
  kit::Configuration::shared().set("customer_service_account", "mirthly_help");
  present(PopupViewTypeLogin);
  tap(buttonTitled(window, "联系客服"));
  // The service card replaces the choice card rather than stacking on it.
  EXPECT_FALSE(labelWithText(window, "登录后可以拆红包和赚钱"));
  ASSERT_TRUE(labelWithText(window, "联系客服微信"));
  auto account = labelWithText(window, "mirthly_help");
  ASSERT_TRUE(account);
  const kit::Color red = kit::Color::fromRGB(255, 17, 56);
  EXPECT_EQ(account->textColor(), red);
  ASSERT_EQ(account->layer()->sublayers().size(), 1u);  // the dashed frame

  // Shorter than a second: nothing.
  touch->longPress(*account, 0.6);
  // A 0.6-second press is too short: nothing is copied, no toast appears and the colour stays.
  EXPECT_FALSE(kit::Pasteboard::general().string());
  EXPECT_TRUE(kit::Toast::history().empty());
  EXPECT_EQ(account->textColor(), red);

  // Held: grey while held, copied and told on release.
  const kit::Point at = kit::testing::TouchDriver::centerOf(*account);
  // Raw touches with their own id let the test hold, check midway, and end or cancel the press
  // separately.
  window->sendTouch(kit::TouchPhase::Began, at, 50);
  touch->wait(1.1);
  // Past the hold time the account turns grey, but the copy waits for the release.
  EXPECT_EQ(account->textColor(), kit::Color::gray());
  EXPECT_TRUE(kit::Toast::history().empty()) << "nothing is copied yet";
  window->sendTouch(kit::TouchPhase::Ended, at, 50);
  EXPECT_EQ(kit::Pasteboard::general().string(), "mirthly_help");
  ASSERT_EQ(kit::Toast::history().size(), 1u);
  // This toast has no picture, unlike the form's alerts.
  EXPECT_EQ(kit::Toast::history().back().message, " ^_^ 复制成功 ");
  EXPECT_EQ(kit::Toast::history().back().imageName, "");
  EXPECT_EQ(account->textColor(), red);

  // Held, then cancelled by the system: nothing copied, nothing said, colour back.
  kit::Pasteboard::general().clearForTesting();
  kit::Toast::clearHistory();
  // A new touch id keeps this press apart from the one that ended.
  window->sendTouch(kit::TouchPhase::Began, at, 51);
  touch->wait(1.1);
  window->sendTouch(kit::TouchPhase::Cancelled, at, 51);
  EXPECT_FALSE(kit::Pasteboard::general().string());
  EXPECT_TRUE(kit::Toast::history().empty());
  // A cancel undoes the grey and skips both the copy and the toast.
  EXPECT_EQ(account->textColor(), red);

  // The service card's close picture still closes the whole card through the presenter.
  tap(buttonWithImage(window, "close"));
  EXPECT_EQ(presenter->calls.back().name, "closeButtonClicked");
}

}  // namespace
}  // namespace mirthly
