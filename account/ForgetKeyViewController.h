#pragma once
// The password reset screen, pushed by a screen that presents the sign-in cards ("忘记密码"):
// phone, an SMS code and the new password twice. A successful reset returns to the root screen
// without signing the member in.

#include <memory>
#include <string>

#include "account/SmsFormViewController.h"

namespace mirthly {

class ForgetKeyViewControllerDelegate {
 public:
  virtual ~ForgetKeyViewControllerDelegate() = default;
  // The screen went away without a successful reset (the opener shows the phone card again).
  virtual void cancelChangePassword() = 0;
};

class ForgetKeyViewController : public SmsFormViewController {
 public:
  ForgetKeyViewController();
  static std::shared_ptr<ForgetKeyViewController> create();

  std::shared_ptr<ForgetKeyViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ForgetKeyViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Sends the reset (texts as typed; the phone in ASCII digits).
  void forgotYourPasswordWithPhoneNumber(const std::string& phone, const std::string& password,
                                         const std::string& validCode);

 protected:
  void addViews() override;
  bool succeeded() const override { return isForgetKey; }
  void leftWithoutSuccess() override;

 private:
  // "确定": the checks, then the request.
  void sure();

  std::shared_ptr<kit::TextField> newkey;
  std::shared_ptr<kit::TextField> checkkey;
  bool isForgetKey = false;
  std::weak_ptr<ForgetKeyViewControllerDelegate> delegate_;
};

}  // namespace mirthly
