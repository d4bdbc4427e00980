/*
 * Runs the password reset form. addViews lays out the phone, SMS code and two password fields with
 * the code and confirm buttons. sure checks the fields, then forgotYourPasswordWithPhoneNumber
 * posts the reset to "/Login/ForgetPassword". A successful reply sets isForgetKey, which
 * succeeded() reports, and pops to the root screen. Leaving any other way lets leftWithoutSuccess
 * tell the delegate.
 */
#include "account/ForgetKeyViewController.h"

#include "account/PhoneNumberRule.h"
#include "account/PopupCardStyle.h"
#include "common/MirthlyRequest.h"
#include "kit/foundation/Strings.h"

namespace mirthly {

ForgetKeyViewController::ForgetKeyViewController() : SmsFormViewController("忘记密码", "2") {}

// make_shared is required because addViews and the request call shared_from_this, which works only
// on an object owned by a shared_ptr.
std::shared_ptr<ForgetKeyViewController> ForgetKeyViewController::create() {
  return std::make_shared<ForgetKeyViewController>();
}

void ForgetKeyViewController::addViews() {
  // Rows are 51 high at y 17, 77, 137, 197 and 257, so they are 60 apart. The code field is 171
  // narrower than full width so the 131-wide button fits beside it at W - 146 with a 15 margin.
  // For example, with W = 375 the code field ends at 219 and the button spans 229 to 360.
  const double W = view()->bounds().width();
  phoneNumber = addField({15, 17, W - 30, 51}, "输入手机号码", kit::KeyboardType::NumberPad, false);
  messageNumber =
      addField({15, 77, W - 171, 51}, "短信验证码", kit::KeyboardType::NumberPad, false);
  getBtn = addButton({W - 146, 77, 131, 51}, "获取验证码", card::rgb(17, 172, 242),
                     &ForgetKeyViewController::getMessageNumber);
  newkey = addField({15, 137, W - 30, 51}, "输入新密码", kit::KeyboardType::Default, true);
  checkkey = addField({15, 197, W - 30, 51}, "确认密码", kit::KeyboardType::Default, true);
  // The confirm button's closure holds the screen only weakly, so the button never keeps it alive.
  // A tap after the screen is gone does nothing.
  std::weak_ptr<ForgetKeyViewController> weak =
      std::static_pointer_cast<ForgetKeyViewController>(shared_from_this());
  addButton({15, 257, W - 30, 51}, "确定", card::rgb(255, 82, 83), [weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->sure();
  });
}

void ForgetKeyViewController::sure() {
  // The emptiness check runs over all four fields before anything else. The first empty field
  // gives one warning and stops, before the phone format or the password match is looked at.
  for (const auto& field : {phoneNumber, messageNumber, newkey, checkkey}) {
    if (PhoneNumberRule::isEmptyString(field->text())) {
      warn("请将信息填写完整");
      return;
    }
  }
  if (!PhoneNumberRule::isValid(phoneNumber->text())) {
    warn("请输入正确的手机号码");
    return;
  }
  if (newkey->text() != checkkey->text()) {
    warn("两次输入的密码不一致");
    return;
  }
  // The argument order is the phone, then the new password, then the SMS code, matching the
  // parameter list rather than the on-screen order.
  forgotYourPasswordWithPhoneNumber(phoneNumber->text(), newkey->text(), messageNumber->text());
}

void ForgetKeyViewController::forgotYourPasswordWithPhoneNumber(const std::string& phone,
                                                                const std::string& password,
                                                                const std::string& validCode) {
  std::weak_ptr<ForgetKeyViewController> weak =
      std::static_pointer_cast<ForgetKeyViewController>(shared_from_this());
  // The new password is set on the server even when the member leaves the screen meanwhile; its
  // "Info" shows then too.
  MirthlyRequest("/Login/ForgetPassword")
      .setForm({{"phone", phone}, {"password", password}, {"validcode", validCode}})
      .sendWrite([weak](const ApiReply& reply) {
        warn(reply.info());
        // A failed reply stops here and leaves isForgetKey false, so the screen still counts as
        // not succeeded.
        if (!reply.isSuccess()) return;
        if (auto screen = weak.lock()) {
          // The flag is set before popping, so succeeded() already reads true while the screen is
          // being left.
          screen->isForgetKey = true;
          screen->popToRoot();
        }
      });
}

void ForgetKeyViewController::leftWithoutSuccess() {
  // The delegate is held weakly; once its owner is gone nobody is told.
  if (auto d = delegate()) d->cancelChangePassword();
}

}  // namespace mirthly
