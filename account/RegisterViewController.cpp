#include "account/RegisterViewController.h"

#include "account/PhoneNumberRule.h"
#include "account/PopupCardStyle.h"
#include "common/CookiesUtils.h"
#include "common/MemberSession.h"
#include "common/MirthlyRequest.h"
#include "kit/foundation/Strings.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

namespace mirthly {

RegisterViewController::RegisterViewController() : SmsFormViewController("注册", "1") {}

std::shared_ptr<RegisterViewController> RegisterViewController::create() {
  return std::make_shared<RegisterViewController>();
}

void RegisterViewController::addViews() {
  const double W = view()->bounds().width();
  phoneNumber = addField({15, 17, W - 30, 50}, "输入手机号码", kit::KeyboardType::NumberPad, false);
  setKey = addField({15, 77, W - 30, 50}, "设置密码6-10位", kit::KeyboardType::Default, true);
  checkkey = addField({15, 137, W - 30, 50}, "确认密码", kit::KeyboardType::Default, true);
  setNickName = addField({15, 197, W - 30, 50}, "设置昵称", kit::KeyboardType::Default, false);
  messageNumber =
      addField({15, 257, W - 171, 50}, "短信验证码", kit::KeyboardType::NumberPad, false);
  getBtn = addButton({W - 146, 257, 130, 51}, "获取验证码", card::rgb(17, 172, 242),
                     &RegisterViewController::getMessageNumber);
  std::weak_ptr<RegisterViewController> weak =
      std::static_pointer_cast<RegisterViewController>(shared_from_this());
  addButton({15, 317, W - 30, 50}, "注册账号", card::rgb(255, 82, 83), [weak](kit::Control&) {
    if (auto screen = weak.lock()) screen->registerAccount();
  });
}

void RegisterViewController::registerAccount() {
  const std::string& phone = phoneNumber->text();
  for (const auto& field : {phoneNumber, setKey, setNickName, checkkey, messageNumber}) {
    if (PhoneNumberRule::isEmptyString(field->text())) {
      warn("请将信息填写完整");
      return;
    }
  }
  if (!PhoneNumberRule::isValid(phone)) {
    warn("请输入正确的手机号码");
    return;
  }
  if (setKey->text() != checkkey->text()) {
    warn("两次输入的密码不一致");
    return;
  }
  if (isShowKeyBoard) {
    if (auto window = kit::Application::shared().keyWindow()) window->endEditing(true);
  }
  registerWithNickName(setNickName->text(), setKey->text(), phone, messageNumber->text());
}

void RegisterViewController::registerWithNickName(const std::string& nickName,
                                                  const std::string& password,
                                                  const std::string& phone,
                                                  const std::string& validCode) {
  std::weak_ptr<RegisterViewController> weak =
      std::static_pointer_cast<RegisterViewController>(shared_from_this());
  // The registration runs to its end even when the member leaves the screen meanwhile: an
  // accepted one signs the member in (stored session and cookies) whether or not the screen is
  // still there, and the screen that opened it hears of it all the same (it put its sign-in card
  // back when the member left, which must now give way). Only the navigation is left alone.
  MirthlyRequest("/Login/GoRegister")
      .setForm({{"nickname", nickName},
                {"password", password},
                {"phone", phone},
                {"validcode", validCode}})
      .sendWrite([weak, opener = delegate_](const ApiReply& reply) {
        warn(reply.info());
        if (!reply.isSuccess()) return;
        MemberSession::recordRegistration(reply);
        auto screen = weak.lock();
        if (auto d = opener.lock()) {
          d->registerAccountWithBalance(kit::describe(reply.value(MemberSession::kBalance)),
                                        kit::describe(reply.value(MemberSession::kInviteCount)));
        }
        // The member is signed in now, whoever listens: the session cookies must survive a
        // restart even when the screens that asked are gone.
        CookiesUtils::sharedCookiesUtils().saveCookies();
        if (screen) {
          screen->isregister = true;
          screen->popToRoot();
        }
      });
}

void RegisterViewController::leftWithoutSuccess() {
  if (auto d = delegate()) d->nologin();
}

void RegisterViewController::keyboardWillShow(const kit::Notification& notification) {
  isShowKeyBoard = true;
  SmsFormViewController::keyboardWillShow(notification);
}

void RegisterViewController::keyboardWillHide() {
  isShowKeyBoard = false;
  SmsFormViewController::keyboardWillHide();
}

}  // namespace mirthly
