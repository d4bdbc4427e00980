/*
 * Implements the shared base of the SMS-code forms. viewDidLoad styles the bar, builds the scroll
 * view, calls the subclass's addViews and subscribes to the keyboard notifications.
 * getMessageNumber checks the phone field and sends the code request; a successful reply starts a
 * one-second repeating timer whose ticks run count until stopCountdown restores the button. The
 * keyboard handlers and textFieldDidBeginEditing each record one position (the keyboard's top or
 * the field's bottom) and then call applyKeyboardOffset, so the offset is right whichever event
 * arrives last. Each callback captures a weak pointer, so a timer, observer or button never keeps
 * the screen alive.
 */
#include "account/SmsFormViewController.h"

#include "account/PhoneNumberRule.h"
#include "account/PopupCardStyle.h"
#include "common/BackButton.h"
#include "common/MirthlyRequest.h"
#include "common/Theme.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace mirthly {

namespace {

constexpr const char* kGetCode = "获取验证码";

}  // namespace

SmsFormViewController::SmsFormViewController(std::string title, std::string smsType)
    : title_(std::move(title)), smsType_(std::move(smsType)) {}

// This works only once the controller is owned by a shared_ptr; called from the constructor,
// shared_from_this would throw bad_weak_ptr.
std::shared_ptr<SmsFormViewController> SmsFormViewController::self() {
  return std::static_pointer_cast<SmsFormViewController>(shared_from_this());
}

void SmsFormViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  view()->setBackgroundColor(card::rgb(249, 249, 249));

  // The navigation bar: white 19-point title on the theme colour, for this bar and every bar.
  const kit::BarTextAttributes titleAttributes{kit::Font::systemFont(19), kit::Color::white()};
  auto& appearance = kit::NavigationBar::appearance();
  appearance.barTintColor = Theme::color();
  appearance.titleTextAttributes = titleAttributes;
  if (auto navigation = navigationController()) {
    const auto& bar = navigation->navigationBar();
    bar->setTitleTextAttributes(titleAttributes);
    bar->setTranslucent(false);
    bar->setBarTintColor(Theme::color());
  }
  setTitle(title_);
  std::weak_ptr<SmsFormViewController> weak = self();
  BackButton::install(
      *navigationItem(), -8,
      [weak] {
        if (auto screen = weak.lock()) screen->back();
      },
      kit::Font::systemFont(18));

  const kit::Rect screen = kit::Screen::main().bounds();
  scrollView = kit::ScrollView::create({0, 0, screen.width(), screen.height() - kBarsHeight});
  view()->addSubview(scrollView);
  // addViews runs after scrollView exists, because addField and addButton add into it. The
  // subclass must set phoneNumber and getBtn there, since getMessageNumber and the countdown use
  // them directly.
  addViews();

  auto& center = kit::NotificationCenter::defaultCenter();
  keyboardShowObserver_ =
      center.addObserver(kit::KeyboardWillShowNotification, [weak](const kit::Notification& n) {
        if (auto s = weak.lock()) s->keyboardWillShow(n);
      });
  keyboardHideObserver_ =
      center.addObserver(kit::KeyboardWillHideNotification, [weak](const kit::Notification&) {
        if (auto s = weak.lock()) s->keyboardWillHide();
      });
}

void SmsFormViewController::viewWillAppear(bool animated) {
  kit::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) {
    navigation->interactivePopGestureRecognizer()->setDelegate({});
  }
}

void SmsFormViewController::viewDidDisappear(bool animated) {
  // A countdown has nothing left to show once the screen is gone.
  stopCountdown();
  // Leaving after success (succeeded() true) calls no hook. Any other departure, including a plain
  // back tap, calls leftWithoutSuccess.
  if (!succeeded()) leftWithoutSuccess();
  kit::ViewController::viewDidDisappear(animated);
}

std::shared_ptr<kit::TextField> SmsFormViewController::addField(const kit::Rect& frame,
                                                                const std::string& placeholder,
                                                                kit::KeyboardType keyboard,
                                                                bool secure) {
  auto field = kit::TextField::create(frame);
  field->setBorderStyle(kit::TextBorderStyle::RoundedRect);
  field->setKeyboardType(keyboard);
  field->setSecureTextEntry(secure);
  field->setPlaceholder(placeholder);
  // Each form field has this controller as its delegate, which is how textFieldDidBeginEditing
  // learns the bottom edge of the edited field.
  field->setDelegate(std::static_pointer_cast<kit::TextFieldDelegate>(self()));
  scrollView->addSubview(field);
  return field;
}

std::shared_ptr<kit::Button> SmsFormViewController::addButton(
    const kit::Rect& frame, const std::string& title, kit::Color color,
    void (SmsFormViewController::*action)()) {
  std::weak_ptr<SmsFormViewController> weak = self();
  return addButton(frame, title, color, [weak, action](kit::Control&) {
    // The member function is called on the locked controller; once the screen is gone, a tap does
    // nothing.
    if (auto screen = weak.lock()) ((*screen).*action)();
  });
}

std::shared_ptr<kit::Button> SmsFormViewController::addButton(const kit::Rect& frame,
                                                              const std::string& title,
                                                              kit::Color color,
                                                              kit::Control::Action action) {
  auto button = card::textButton(frame, title, kit::Color::white(), 17);
  card::outline(*button);
  button->setBackgroundColor(color);
  button->addTarget(std::move(action), kit::ControlEventTouchUpInside);
  scrollView->addSubview(button);
  return button;
}

void SmsFormViewController::warn(const std::string& text) {
  kit::Toast::show(card::kWarningImage, text);
}

void SmsFormViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void SmsFormViewController::popToRoot() {
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

// --- The SMS code and its countdown ---

void SmsFormViewController::getMessageNumber() {
  const std::string& phone = phoneNumber->text();
  // The empty check comes first, so an empty field gets its own message rather than the format
  // message.
  if (PhoneNumberRule::isEmptyString(phone)) {
    warn("请输入手机号码");
    return;
  }
  if (!PhoneNumberRule::isValid(phone)) {
    warn("手机号码格式不正确");
    return;
  }
  std::weak_ptr<SmsFormViewController> weak = self();
  // The server sends a text message for each request it reads: one tap is one request, and its
  // answer is shown only while the form is.
  MirthlyRequest("/Login/SendValidCode")
      .setForm({{"phone", phone}, {"type", smsType_}})
      .sendWrite([weak](const ApiReply& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        // The server's info text is shown for both outcomes. Only a successful reply starts the
        // countdown, so a failed send leaves the button enabled.
        warn(reply.info());
        if (reply.isSuccess()) screen->startCountdown();
      });
}

void SmsFormViewController::startCountdown() {
  getBtn->setEnabled(false);
  // count_ is set before the timer starts, so the first tick, one second later, shows 59.
  count_ = kCountdown;
  // One countdown at a time: a second "y" (two requests were in flight) restarts it rather than
  // leaving an earlier timer running beside the new one.
  std::weak_ptr<SmsFormViewController> weak = self();
  timer_ = kit::Timer::scheduledTimer(1.0, true, [weak] {
    if (auto screen = weak.lock()) screen->count();
  });
}

void SmsFormViewController::count() {
  // Worked through from 60: the ticks show 59 down to 0 over 60 seconds. On the 61st tick count_
  // is already 0, so the countdown stops.
  if (count_ != 0) {
    --count_;
    getBtn->setTitle(kit::format("%d秒后重新发送", static_cast<int>(count_)));
    return;
  }
  stopCountdown();
}

void SmsFormViewController::stopCountdown() {
  // Returns early when there is no timer, so leaving a screen that never counted down leaves the
  // button's title and state as they are.
  if (!timer_) return;
  timer_.reset();
  count_ = 0;
  getBtn->setTitle(kGetCode);
  getBtn->setEnabled(true);
}

// --- Keyboard ---

void SmsFormViewController::keyboardWillShow(const kit::Notification& notification) {
  // Only the keyboard's final top edge in screen coordinates is kept; 0 stands for no keyboard, as
  // keyboardWillHide sets it.
  keyBoardOriginalY = kit::keyboardFrameEnd(notification.userInfo).y();
  applyKeyboardOffset();
}

void SmsFormViewController::keyboardWillHide() {
  keyBoardOriginalY = 0;
  scrollView->setContentOffset({0, 0}, false);
}

void SmsFormViewController::textFieldDidBeginEditing(kit::TextField& field) {
  textfieldMaxY = field.frame().maxY();
  applyKeyboardOffset();
}

void SmsFormViewController::applyKeyboardOffset() {
  // Example: a keyboard top at 400 becomes 336 in scroll-view coordinates (400 minus the 64-point
  // bars). A field ending at 300 needs 360, so the content moves up by 24. With a field ending at
  // 250 (needing 310), or with no keyboard, the offset goes back to 0.
  const double keyboardTop = keyBoardOriginalY - kBarsHeight;
  const double needed = textfieldMaxY + kRoomUnderField;
  if (keyBoardOriginalY != 0 && keyboardTop < needed) {
    scrollView->setContentOffset({0, needed - keyboardTop}, false);
  } else {
    scrollView->setContentOffset({0, 0}, false);
  }
}

bool SmsFormViewController::shouldChangeCharactersInRange(kit::TextField& field, kit::Range,
                                                          const std::string& replacement) {
  if (replacement == "\n") field.resignFirstResponder();
  return true;
}

}  // namespace mirthly
