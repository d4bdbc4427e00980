#pragma once
// The member's own page: the API host's "/My" page with the pull-down loading, offline page and
// retry of every web page, and its own bridge commands: open a further page, hand the client
// share values, tell it whether the server sees the member signed in, open the settings, bind
// WeChat, and ask for the login card. The page runs sign-in itself (WeChat or phone, registration
// and password reset from the cards) and reloads whenever "refresh" says the member changed.

#include <memory>
#include <optional>
#include <string>

#include "account/ForgetKeyViewController.h"
#include "account/PavoPopupViewController.h"
#include "account/RegisterViewController.h"
#include "account/WebPageViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/RequestBag.h"

namespace mirthly {

class ApiReply;

class MyViewController : public WebPageViewController,
                         public PavoPopupViewControllerDelegate,
                         public RegisterViewControllerDelegate,
                         public ForgetKeyViewControllerDelegate {
 public:
  static constexpr const char* kTitle = "我的";
  static constexpr const char* kJumpFailedTip = "跳转微信失败";
  static constexpr const char* kBindingFailedTip = "绑定失败";
  static constexpr const char* kErrorImage = "37x-Checkerror.png";
  static constexpr double kTipSeconds = 2;

  explicit MyViewController(const std::string& urlString);
  static std::shared_ptr<MyViewController> create(const std::string& urlString);

  // Also starts observing "refresh".
  void viewDidLoad() override;
  // The header stops once the page has no load in progress (frames included).
  void didFinishLoad(kit::WebView& webView) override;

  // "refresh": the "/My" page again.
  void refresh();
  void showLoginViewController();
  void showTipsViewWithTitle(const std::string& title, const std::string& image, double delay);

  // The values of the last "setShareData" (each command overwrites only what it carries).
  const std::optional<std::string>& sharetitle() const { return _sharetitle; }
  const std::optional<std::string>& sharecontent() const { return _sharecontent; }
  const std::optional<std::string>& imageurl() const { return _imageurl; }
  const std::optional<std::string>& type() const { return _type; }
  const std::optional<std::string>& shareurl() const { return _shareurl; }

  // --- The cards ---
  void closeButtonClicked(PavoPopupViewController& card) override;
  bool wexinlogin(PavoPopupViewController& card) override;
  bool contact(PavoPopupViewController& card) override;
  bool fastlogin(PavoPopupViewController& card, const std::string& phoneNumber,
                 const std::string& key) override;
  bool fastregister(PavoPopupViewController& card) override;
  bool forgetKey(PavoPopupViewController& card) override;
  // --- Registration and password reset ---
  void registerAccountWithBalance(const std::string& balance,
                                  const std::string& inviteCount) override;
  void nologin() override;
  void cancelChangePassword() override;

 protected:
  void back() override;
  void runCommand(const BridgeCommand& command) override;
  void bindingFailed(bool notInstalled) override;

 private:
  void getInitShareData(const BridgeShareValues& values);
  void enterSettingViewController();
  // Drops the held card, then holds and presents a new one of `type`.
  void presentCard(int type);
  void fadeOutCard();
  // The steps both sign-ins share once the server said "y".
  void signedIn(const ApiReply& reply);
  std::shared_ptr<MyViewController> self();

  std::shared_ptr<PavoPopupViewController> lvctrl;
  // Kept for the page; nothing in the app reads them, so the picture is never fetched.
  std::optional<std::string> _sharetitle;
  std::optional<std::string> _sharecontent;
  std::optional<std::string> _imageurl;
  std::optional<std::string> _type;
  std::optional<std::string> _shareurl;
  kit::RequestBag requests_;
  kit::ObserverToken refreshObserver_;
};

}  // namespace mirthly
