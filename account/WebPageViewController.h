#pragma once
// What the hosted web page and the "my" page share: the orange navigation bar with its "返回"
// button, the web view under it, the first load and every later one through the pull-down, the
// offline page after a network failure with its retry, the navigation decision that turns the
// page's "ioscallback://" addresses into commands, opening a further page and the WeChat binding.
//
// Commands run only for the content server's own pages (BridgeOrigin); a command asked by any
// other page, and one too short or malformed to run, is refused and does nothing. Command
// addresses carry member data, so they are never logged.

#include <memory>
#include <string>

#include "account/BridgeCommand.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Color.h"
#include "kit/ui/ViewController.h"
#include "kit/web/WebView.h"

namespace mirthly {

class WebPageViewController : public kit::ViewController, public kit::WebViewDelegate {
 public:
  static constexpr const char* kOfflinePage = "error_network..html";
  static constexpr const char* kLoadFinished = "加载完成";
  // Seconds between the view's load and the first pull-down start.
  static constexpr double kFirstLoadDelay = 0.1;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The address given at creation ("" when it was no valid address); every pull-down loads it.
  const std::string& InfoUrl() const { return InfoUrl_; }
  // The last failed address that was not a file: one; the offline page's retry loads it.
  const std::string& refreshUrl() const { return refreshUrl_; }
  const std::shared_ptr<kit::WebView>& webView() const { return webView_; }

  // A plain request for `url` (nothing for "").
  void webViewLoadRequest(const std::string& url);
  // The bundle file `name` as an HTML string, based in the bundle folder.
  void webViewLoadHTMLPage(const std::string& name);
  // A new web page for `address`, pushed without the bottom bar.
  void openNewpage(const std::string& address);
  // Asks WeChat who the member is and hands the identity to the page's SetOpenID.
  void linkToWeixin();

  // --- kit::WebViewDelegate ---
  bool shouldStartLoadWithRequest(kit::WebView& webView, const kit::URLRequest& request,
                                  kit::WebViewNavigationType navigationType) override;
  void didFailLoadWithError(kit::WebView& webView, const kit::HttpError& error) override;

 protected:
  struct Style {
    BridgePage page;
    // The bar's title fixed by the screen; empty: the page's title once loaded.
    std::string fixedTitle;
    double fixedSpace;
    kit::Color webBackground;
  };
  WebPageViewController(const std::string& urlString, Style style);

  // The back button.
  virtual void back() = 0;
  // One command of this screen's page; the open, retry and binding commands are handled here.
  virtual void runCommand(const BridgeCommand& command) = 0;
  // A navigation of the page that this screen refuses outright (checked before the commands).
  virtual bool refusesNavigation(const std::string& /*text*/, kit::WebViewNavigationType /*type*/) {
    return false;
  }
  // The binding could not be made: WeChat is missing (`notInstalled`) or its answer failed.
  virtual void bindingFailed(bool notInstalled) = 0;

  std::string InfoUrl_;
  std::string refreshUrl_;
  std::shared_ptr<kit::WebView> webView_;

 private:
  void initnavigationBar();
  void initwebView();
  void addrefreshControl();
  bool mayRun(const BridgeCommand& command) const;
  // The offline page's retry: the failed address, else (nothing failed yet) the first one.
  void retry();

  Style style_;
  kit::DelayedCall firstLoad_;
};

}  // namespace mirthly
