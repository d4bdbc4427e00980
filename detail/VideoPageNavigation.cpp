#include "detail/VideoPageNavigation.h"

#include "kit/foundation/Strings.h"
#include "kit/net/URLComponents.h"

namespace mirthly {

VideoPageNavigation::Decision VideoPageNavigation::decide(const std::string& url,
                                                          kit::WebViewNavigationType type) {
  // Compared with its percent escapes removed; an address with a broken escape is taken as it is.
  const std::string address = kit::percentDecode(url).value_or(url);
  if (type == kit::WebViewNavigationType::Reload && kit::hasPrefix(address, "file://")) {
    return Decision::Retry;
  }
  if (type == kit::WebViewNavigationType::LinkClicked && address == kRefreshLink)
    return Decision::Retry;
  const std::string scheme = kit::URLComponents::schemeOf(url);
  if (scheme == "http" || scheme == "https" || scheme == "file" || scheme == "about") {
    return Decision::Allow;
  }
  return Decision::Refuse;
}

}  // namespace mirthly
