#pragma once
// The member's own page: the API host's "/My" page with the pull-down loading, offline page and
// retry of every web page, and its own bridge commands: open a further page, hand the client
// share values, tell it whether the server sees the member signed in, open the settings, bind
// WeChat, and ask for the login card. The page's sign-in flow runs the cards (WeChat or phone,
// registration and password reset); the page reloads whenever "refresh" says the member changed.

#include <memory>
#include <optional>
#include <string>

#include "account/CardSignIn.h"
#include "account/WebPageViewController.h"
#include "kit/foundation/NotificationCenter.h"

namespace mirthly {

class MyViewController : public WebPageViewController {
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

 protected:
  void back() override;
  void runCommand(const BridgeCommand& command) override;
  void bindingFailed(bool notInstalled) override;

 private:
  void getInitShareData(const BridgeShareValues& values);
  void enterSettingViewController();
  // The sign-in flow, made on first use: it holds the cards this page shows.
  CardSignIn& signIn();
  std::shared_ptr<MyViewController> self();

  std::shared_ptr<CardSignIn> signIn_;
  // Kept for the page; nothing in the app reads them, so the picture is never fetched.
  std::optional<std::string> _sharetitle;
  std::optional<std::string> _sharecontent;
  std::optional<std::string> _imageurl;
  std::optional<std::string> _type;
  std::optional<std::string> _shareurl;
  kit::ObserverToken refreshObserver_;
};

}  // namespace mirthly
