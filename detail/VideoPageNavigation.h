#pragma once
// What the video page does with a navigation its web band is about to make. The address comes
// from web content (the video's page, or a link on the offline page), so it may be anything.

#include <string>

#include "kit/web/WebViewDelegate.h"

namespace mirthly {

class VideoPageNavigation {
 public:
  enum class Decision {
    Allow,   // the page loads in the band
    Retry,   // refused; the failed page is loaded again instead
    Refuse,  // refused; nothing happens
  };

  // The offline page's retry link.
  static constexpr const char* kRefreshLink = "ioscallback://RefreshErrorPage";

  // A reload of a local page (the offline page) or a click on the retry link retries. Pages of
  // http(s), local files and about: load in the band; any other scheme would hand web content's
  // address to another app, and is refused.
  static Decision decide(const std::string& url, kit::WebViewNavigationType type);
};

}  // namespace mirthly
