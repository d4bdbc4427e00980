#pragma once
// What the registration and the password reset screens share: the orange navigation bar with
// its "返回" button, the form in a scroll view that moves the edited field above the keyboard,
// the phone number rule, and the SMS code button with its 60-second countdown. Each rule stands
// here once; the two screens add their fields, their submit check and their request.
//
// Passwords and SMS codes are never logged.

#include <cstdint>
#include <memory>
#include <string>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"

namespace mirthly {

class SmsFormViewController : public kit::ViewController, public kit::TextFieldDelegate {
 public:
  // Seconds of the countdown; the button is usable again one tick after it shows 0.
  static constexpr std::int64_t kCountdown = 60;
  // Room kept under the edited field above the keyboard, and the height of the bars above the
  // scroll view (status and navigation bar).
  static constexpr double kRoomUnderField = 60;
  static constexpr double kBarsHeight = 64;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // --- kit::TextFieldDelegate ---
  void textFieldDidBeginEditing(kit::TextField& field) override;
  // A typed "\n" closes the keyboard; every change is accepted.
  bool shouldChangeCharactersInRange(kit::TextField& field, kit::Range range,
                                     const std::string& replacement) override;

 protected:
  // `title` of the navigation bar; `smsType` the "type" of the SMS code request ("1"
  // registration, "2" password reset).
  SmsFormViewController(std::string title, std::string smsType);

  // Builds the form inside `scrollView` (W is the width of the screen's view).
  virtual void addViews() = 0;
  // Whether the screen reached its goal (then leaving it tells the delegate nothing).
  virtual bool succeeded() const = 0;
  // The screen goes away without having reached its goal.
  virtual void leftWithoutSuccess() = 0;
  virtual void keyboardWillShow(const kit::Notification& notification);
  virtual void keyboardWillHide();

  // A rounded field with this screen as its delegate, added to the form.
  std::shared_ptr<kit::TextField> addField(const kit::Rect& frame, const std::string& placeholder,
                                           kit::KeyboardType keyboard, bool secure);
  // A form button: white 17-point title, grey while touched, outlined, on `color`.
  std::shared_ptr<kit::Button> addButton(const kit::Rect& frame, const std::string& title,
                                         kit::Color color, void (SmsFormViewController::*action)());
  std::shared_ptr<kit::Button> addButton(const kit::Rect& frame, const std::string& title,
                                         kit::Color color, kit::Control::Action action);
  // A toast with the warning picture.
  static void warn(const std::string& text);

  // "获取验证码": checks the phone field, asks the server to send a code, counts down on "y".
  void getMessageNumber();
  // One countdown tick.
  void count();
  void back();
  // Pops everything above the root, animated.
  void popToRoot();
  // The content offset that keeps the edited field 60 points above the keyboard.
  void applyKeyboardOffset();

  std::shared_ptr<kit::ScrollView> scrollView;
  std::shared_ptr<kit::TextField> phoneNumber;
  std::shared_ptr<kit::TextField> messageNumber;
  std::shared_ptr<kit::Button> getBtn;
  double textfieldMaxY = 0;
  double keyBoardOriginalY = 0;

 private:
  // Disables the button and counts down from 60, once a second.
  void startCountdown();
  // Stops the countdown and makes the button usable again.
  void stopCountdown();
  std::shared_ptr<SmsFormViewController> self();

  std::string title_;
  std::string smsType_;
  std::unique_ptr<kit::Timer> timer_;
  std::int64_t count_ = 0;
  kit::ObserverToken keyboardShowObserver_;
  kit::ObserverToken keyboardHideObserver_;
};

}  // namespace mirthly
