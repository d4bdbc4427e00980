#pragma once
// The registration screen, pushed by a screen that presents the sign-in cards ("快速注册"):
// phone, password twice, nickname and an SMS code. A successful registration signs the member
// in (session written, cookies archived), tells the delegate the new balance and invite count
// and returns to the root screen.

#include <memory>
#include <string>

#include "account/SmsFormViewController.h"

namespace mirthly {

class RegisterViewControllerDelegate {
 public:
  virtual ~RegisterViewControllerDelegate() = default;
  // The registration succeeded: the "%@" texts of the answer's "Balance" and "InviteCount".
  virtual void registerAccountWithBalance(const std::string& balance,
                                          const std::string& inviteCount) = 0;
  // The screen went away without a successful registration.
  virtual void nologin() = 0;
};

class RegisterViewController : public SmsFormViewController {
 public:
  RegisterViewController();
  static std::shared_ptr<RegisterViewController> create();

  std::shared_ptr<RegisterViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RegisterViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Sends the registration (texts as typed; the phone in ASCII digits).
  void registerWithNickName(const std::string& nickName, const std::string& password,
                            const std::string& phone, const std::string& validCode);

 protected:
  void addViews() override;
  bool succeeded() const override { return isregister; }
  void leftWithoutSuccess() override;
  void keyboardWillShow(const kit::Notification& notification) override;
  void keyboardWillHide() override;

 private:
  // "注册账号": the checks, then the request.
  void registerAccount();

  std::shared_ptr<kit::TextField> setKey;
  std::shared_ptr<kit::TextField> setNickName;
  std::shared_ptr<kit::TextField> checkkey;
  bool isShowKeyBoard = false;
  bool isregister = false;
  std::weak_ptr<RegisterViewControllerDelegate> delegate_;
};

}  // namespace mirthly
