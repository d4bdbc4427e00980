#pragma once
// The modal page on which one video plays: the video's web page in a band across the middle of
// the screen, its title at the bottom left, a back button and a share button titled with the share
// count. It warns once while the device is on a cellular network, and shares the video through
// the share sheet; a successful share is counted on the server only for a signed-in member.
//
// A page that cannot be reached (timed out, not connected, host not answering) is replaced by the
// bundle's offline page, whose retry link, or a reload of it, loads the failed address again.
// The video's own page may navigate within the band; an address of another scheme than http(s)
// is refused, so web content never hands anything to another app.

#include <memory>
#include <string>

#include "common/ShareSession.h"
#include "detail/CellularWarning.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"
#include "kit/web/WebView.h"
#include "kit/web/WebViewDelegate.h"

namespace mirthly {

class PlayVideoViewController : public kit::ViewController, public kit::WebViewDelegate {
 public:
  // The bundle page shown in place of a video page that cannot be reached.
  static constexpr const char* kErrorPage = "error_network..html";

  PlayVideoViewController(std::string urlString, std::string description, std::string shareCount,
                          std::string infoId, std::string imageUrl);

  void viewDidLoad() override;

  // The band the video's web page plays in.
  const kit::WebViewPtr& webView() const { return _webView; }

  // kit::WebViewDelegate
  bool shouldStartLoadWithRequest(kit::WebView& webView, const kit::URLRequest& request,
                                  kit::WebViewNavigationType navigationType) override;
  void didFailLoadWithError(kit::WebView& webView, const kit::HttpError& error) override;

 private:
  void setUp();
  void webViewLoadRequest(const std::string& url);
  void webViewLoadHTMLPage(const std::string& fileName);
  void back();
  void share();
  void showVexActivity();
  static void shareCountWithId(const std::string& infoId, const std::string& type);

  std::string videoUrl;
  std::string _descriptionStr;
  std::string _shareCount;
  std::string _infoId;
  std::string _imageUrl;

  std::shared_ptr<kit::Button> _backBtn;
  std::shared_ptr<kit::Button> _shareBtn;
  std::shared_ptr<kit::Label> _description;
  kit::WebViewPtr _webView;
  // What a retry loads: the last page address that failed to load, "" before any did.
  std::string refreshUrl;

  CellularWarning cellularWarning_;

  std::shared_ptr<ShareSession> share_;
};

}  // namespace mirthly
