// The app's text fields through the desktop window's real events (clicks, typed text, keys):
// pastes with line breaks into the registration form, whose code signs the member in against
// the demo server; a long phone number with its caret in sight; the drawn number pad; the photo
// picker over the posting screen; the click that activates a field; Escape, Tab and Shift + Tab.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesktopWindowFixture.h"
#include "account/RegisterViewController.h"
#include "common/MemberSession.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/CookieStorage.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/OnScreenKeyboard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/TextView.h"
#include "post/PostViewController.h"
#include "tests/support/DemoServerFixture.h"

namespace mirthly::shell {
namespace {

class TextFieldKeysTest : public DesktopWindowFixture {
 protected:
  std::shared_ptr<kit::View> top() const { return nav->topViewController()->view(); }
  std::shared_ptr<kit::TextField> field(const std::string& placeholder) const {
    return top()->findDescendant<kit::TextField>(
        [&](const kit::TextField& f) { return f.placeholder() == placeholder; });
  }
  std::shared_ptr<kit::Button> button(const std::string& title) const {
    return top()->findDescendant<kit::Button>(
        [&](const kit::Button& b) { return b.currentTitle() == title; });
  }
  void openRegistration() {
    nav->pushViewController(RegisterViewController::create(), false);
    window->layoutPass();
  }
  void click(const std::shared_ptr<kit::View>& view) {
    ASSERT_TRUE(view);
    DesktopWindowFixture::click(kit::testing::TouchDriver::centerOf(*view));
  }
  void paste(const std::string& clipboard) {
    SDL_SetClipboardText(clipboard.c_str());
    key(SDLK_v, KMOD_CTRL);
  }
  // The caret lies inside the field's text rectangle.
  static bool caretInSight(const kit::TextField& f) {
    const kit::Rect area = f.textRectForBounds(f.bounds());
    const kit::Rect caret = f.caretRect();
    return caret.minX() >= area.minX() && caret.maxX() <= area.maxX();
  }
  // Clicks a key of the drawn keyboard as the first responder shows it.
  void clickKey(const std::string& text, kit::KeyboardType type) {
    for (const kit::KeyboardKey& k : kit::OnScreenKeyboard::keys(window->keyboardFrame(), type)) {
      if (k.text == text) {
        DesktopWindowFixture::click(k.frame.center());
        return;
      }
    }
    ADD_FAILURE() << "no key " << text;
  }
};

TEST_F(TextFieldKeysTest, APastedCodeWithALineBreakSignsTheNewMemberIn) {
  testing::DemoServerFixture server;
  ASSERT_TRUE(server.start());
  MemberSession::writeFirstLaunchDefaultsIfNeeded();
  kit::CookieStorage::shared().deleteAllCookies();
  openRegistration();
  const std::string phone = "13912345670";
  click(field("输入手机号码"));
  paste("\n" + phone + "\n");
  EXPECT_EQ(field("输入手机号码")->text(), phone);
  // The button lies under the keyboard: Escape first.
  key(SDLK_ESCAPE);
  ASSERT_FALSE(window->isKeyboardVisible());
  kit::Toast::clearHistory();
  click(button("获取验证码"));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([] { return !kit::Toast::history().empty(); }, 10));
  ASSERT_EQ(kit::Toast::lastMessage(), "验证码已发送");
  const std::string code = server.smsCode(phone);
  ASSERT_FALSE(code.empty());

  click(field("设置密码6-10位"));
  ASSERT_TRUE(field("设置密码6-10位")->isFirstResponder());
  text("secret1");
  key(SDLK_TAB);
  text("secret1");
  key(SDLK_TAB);
  ASSERT_TRUE(field("设置昵称")->isFirstResponder());
  paste("Line1\nLine2 😀");
  EXPECT_EQ(field("设置昵称")->text(), "Line1 Line2 😀");
  key(SDLK_TAB);
  // As copied from a chat: the code and its line break.
  paste(code + "\r\n");
  EXPECT_EQ(field("短信验证码")->text(), code);
  key(SDLK_ESCAPE);
  kit::Toast::clearHistory();
  click(button("注册账号"));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([] { return !kit::Toast::history().empty(); }, 10));
  EXPECT_EQ(kit::Toast::lastMessage(), "注册成功");
  EXPECT_TRUE(MemberSession::isLoggedIn());
  EXPECT_EQ(MemberSession::name(), "Line1 Line2 😀");
  const auto sent = server.requestsTo("/Login/GoRegister");
  ASSERT_EQ(sent.size(), 1u);
  const std::string form = sent[0].dump();
  EXPECT_NE(form.find(phone), std::string::npos) << form;
  EXPECT_EQ(form.find("\\n"), std::string::npos) << form;
  kit::CookieStorage::shared().deleteAllCookies();
}

TEST_F(TextFieldKeysTest, TabAndShiftTabGoThroughTheFormInItsOrderAndEscapeEndsEditing) {
  openRegistration();
  const std::vector<std::string> order = {"输入手机号码", "设置密码6-10位", "确认密码", "设置昵称",
                                          "短信验证码"};
  key(SDLK_TAB);  // nothing active: the first
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_TRUE(field(order[i])->isFirstResponder());
    text(std::to_string(i).c_str());
    if (i + 1 < order.size()) key(SDLK_TAB);
  }
  key(SDLK_TAB);  // the last stays
  EXPECT_TRUE(field(order.back())->isFirstResponder());
  key(SDLK_TAB, KMOD_SHIFT);
  EXPECT_TRUE(field("设置昵称")->isFirstResponder());
  EXPECT_EQ(field("设置昵称")->text(), "3");
  EXPECT_EQ(field("输入手机号码")->text(), "0");
  key(SDLK_ESCAPE);
  EXPECT_EQ(window->firstResponder(), nullptr);
  EXPECT_FALSE(window->isKeyboardVisible());
  text("x");
  EXPECT_EQ(field("设置昵称")->text(), "3");
}

// The phone and code fields show a number pad whose keys type digits; a 39-digit phone number
// keeps the caret inside the field as it grows and as the caret goes home and back.
TEST_F(TextFieldKeysTest, ThePhoneAndCodeFieldsTakeDigitsFromThePadAndKeepTheCaretInSight) {
  openRegistration();
  for (const char* placeholder : {"输入手机号码", "短信验证码"}) {
    SCOPED_TRACE(placeholder);
    auto f = field(placeholder);
    click(f);
    ASSERT_TRUE(f->isFirstResponder());
    for (const char* digit : {"1", "3", "9", "0"}) clickKey(digit, kit::KeyboardType::NumberPad);
    EXPECT_EQ(f->text(), "1390");
  }
  auto phone = field("输入手机号码");
  click(phone);
  key(SDLK_END);
  for (int i = 4; i < 39; ++i) {
    text(std::to_string(i % 10).c_str());
    ASSERT_TRUE(caretInSight(*phone)) << i + 1 << " digits";
  }
  EXPECT_EQ(phone->text().size(), 39u);
  key(SDLK_HOME);
  EXPECT_TRUE(caretInSight(*phone));
  key(SDLK_END);
  EXPECT_TRUE(caretInSight(*phone));
}

// The click that makes a field or the posting text active puts the caret where it landed.
TEST_F(TextFieldKeysTest, TheFirstClickPlacesTheCaretWhereItLands) {
  openRegistration();
  auto phone = field("输入手机号码");
  phone->setText("13912345678");
  const kit::Rect area = phone->textRectForBounds(phone->bounds());
  const double width = kit::TextMeasurer::current().measure("139", phone->font(), {1e6, 1e6}).width;
  const kit::Point at = phone->convertPointTo({area.x() + width + 1, area.midY()}, nullptr);
  DesktopWindowFixture::click(at);
  ASSERT_TRUE(phone->isFirstResponder());
  EXPECT_EQ(phone->selectedRange().location, 3u);
  key(SDLK_ESCAPE);
  nav->popViewControllerAnimated(false);

  // Presented, as the app opens it.
  auto post = PostViewController::create();
  nav->presentViewController(post, false);
  window->layoutPass();
  auto textView = post->textView();
  textView->setText("ab\ncd");
  // The start of the text's second line (the view's text begins 5 and 8 points in).
  const double line = textView->font().lineHeight();
  DesktopWindowFixture::click(textView->convertPointTo({5.5, 8 + line * 1.5}, nullptr));
  ASSERT_TRUE(textView->isFirstResponder());
  EXPECT_EQ(textView->selectedRange().location, 3u);
  text("Z");
  EXPECT_EQ(textView->text(), "ab\nZcd");
}

// "+" on the posting screen with its text active: the photo picker covers it, the keyboard goes
// and a typed key reaches no hidden text.
TEST_F(TextFieldKeysTest, ThePhotoPickerOverThePostingScreenTakesNoKeyAndShowsNoKeyboard) {
  // Presented, as the app opens it.
  auto post = PostViewController::create();
  nav->presentViewController(post, false);
  window->layoutPass();
  click(post->textView());
  ASSERT_TRUE(post->textView()->isFirstResponder());
  text("abc");
  ASSERT_TRUE(window->isKeyboardVisible());
  // A text view takes no Tab character, and with no other input on the screen Tab stays.
  key(SDLK_TAB);
  EXPECT_EQ(post->textView()->text(), "abc");
  EXPECT_TRUE(post->textView()->isFirstResponder());
  auto add = post->view()->findDescendant<kit::Button>([](const kit::Button& b) {
    return b.currentBackgroundImage() && b.currentBackgroundImage()->name() == "append";
  });
  ASSERT_TRUE(add);
  // The strip rises above the keyboard; once it has, "+" is clicked.
  home.advance(0.5);
  desktop.turn(0);
  click(add);
  home.advance(0.6);
  desktop.turn(0);
  ASSERT_TRUE(post->presentedViewController());
  EXPECT_FALSE(window->isKeyboardVisible());
  EXPECT_EQ(window->firstResponder(), nullptr);
  text("Z");
  key(SDLK_BACKSPACE);
  EXPECT_EQ(post->textView()->text(), "abc");
}

}  // namespace
}  // namespace mirthly::shell
