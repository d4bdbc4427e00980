#pragma once
// The requests behind the login cards, shared by every screen that shows them: the WeChat sign-in
// ("/Login/App" with the user WeChat hands over), the phone sign-in ("/Login/MobileLogin") and the
// registration and password reset screens the cards lead to. Each screen keeps its own reaction to
// the server's answer (what it stores, reloads or shows next); only the asking is shared.

#include <functional>
#include <memory>
#include <string>

#include "account/ForgetKeyViewController.h"
#include "account/RegisterViewController.h"
#include "kit/net/RequestBag.h"

namespace kit {
class ViewController;
}

namespace mirthly {

class ApiReply;

class CardSignIn {
 public:
  static constexpr const char* kAlertImage = "picker_alert_sigh";

  using Answer = std::function<void(const ApiReply& reply)>;

  // Whether a phone sign-in that failed on the network toasts a tip-less failure with a blank toast.
  enum class BlankTip { Skipped, Shown };

  // With WeChat installed, asks it for the user and signs that user in through `bag`, returning
  // to `reurl`; `answered` gets the server's answer. The authorisation is dropped afterwards so the
  // next sign-in asks WeChat again. Nothing happens once `owner` (the holder of `bag`) is gone.
  static void signInWithWeChat(std::weak_ptr<const void> owner, kit::RequestBag& bag,
                               std::string reurl, Answer answered);

  // Toasts the server's message, then hands the answer on; a network failure toasts its tip.
  static void signInWithPhone(kit::RequestBag& bag, const std::string& phone,
                              const std::string& password, Answer answered,
                              BlankTip blankTip = BlankTip::Skipped);

  // Push the screen reached from the phone card, answering to `delegate`.
  static void pushRegister(kit::ViewController& from,
                           std::weak_ptr<RegisterViewControllerDelegate> delegate);
  static void pushForgetKey(kit::ViewController& from,
                            std::weak_ptr<ForgetKeyViewControllerDelegate> delegate);
};

}  // namespace mirthly
