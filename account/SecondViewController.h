#pragma once
// The general in-app web page: one page of the content server (the "about" page, a page the "my"
// page or another web page opens), with the bridge commands of the web pages: copy a text, share
// an invitation, close and go back to the first tab, bind WeChat, save a picture, open the
// posting screen, open another page or an item's detail page, and retry after a network failure.
// It never opens the web host's login page: signing in is the app's own business.

#include <memory>
#include <optional>
#include <string>

#include "account/WebPageViewController.h"
#include "common/ShareSession.h"

namespace mirthly {

class SecondViewController : public WebPageViewController {
 public:
  // Posted by "closeCurrentWindow": the root screen brings its first tab back.
  static constexpr const char* kReturnHomeNotification = "returnHome";
  static constexpr const char* kSavedToast = " ^_^ 保存成功 ";
  static constexpr const char* kSaveFailedToast = " >_< 保存失败 ";
  static constexpr const char* kBindingFailedToast = " ^_^ 绑定失败 ";
  static constexpr const char* kCopiedToast = " ^_^ 复制成功 ";

  explicit SecondViewController(const std::string& urlString);
  static std::shared_ptr<SecondViewController> create(const std::string& urlString);

  // The page's title, once loaded, then the header's "加载完成".
  void didFinishLoad(kit::WebView& webView) override;

  // The invitation of the last "SendInvite" (each command overwrites only what it carries).
  const std::optional<std::string>& sharetitle() const { return _sharetitle; }
  const std::optional<std::string>& sharecontent() const { return _sharecontent; }
  const std::optional<std::string>& imageurl() const { return _imageurl; }
  const std::optional<std::string>& shareurl() const { return _shareurl; }

 protected:
  void back() override;
  void runCommand(const BridgeCommand& command) override;
  bool refusesNavigation(const std::string& text, kit::WebViewNavigationType type) override;
  void bindingFailed(bool notInstalled) override;

 private:
  void copyStr(const BridgeCommand& command);
  void getInviteContent(const BridgeShareValues& values);
  void showVexActivity();
  void close();
  void saveImageWithurl(const std::string& address);
  void publish();
  void enterDetailViewController(const BridgeCommand& command);

  std::optional<std::string> _sharetitle;
  std::optional<std::string> _sharecontent;
  std::optional<std::string> _imageurl;
  std::optional<std::string> _shareurl;
  // The share of the last invitation: its sheet, its picture (downloaded from `_imageurl`, shrunk
  // by a share) and the content handed to the sharing service.
  std::shared_ptr<ShareSession> invite_;
};

}  // namespace mirthly
