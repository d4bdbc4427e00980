#pragma once
// Where the page that asks for a bridge command came from. Commands hand out the member's
// WeChat identity, write the pasteboard, fetch and save pictures and open screens, so only the
// content server's own pages may ask: a page of the API host or the web host (same scheme, host
// and port), or, for its retry alone, the offline page of the bundle.

#include <string>
#include <string_view>

namespace mirthly {

class BridgeOrigin {
 public:
  BridgeOrigin() = delete;

  // The file: address the offline page is shown under: the bundle folder.
  static std::string offlinePageBaseURL();

  static bool isApiPage(std::string_view pageURL);
  static bool isServerPage(std::string_view pageURL);
  static bool isOfflinePage(std::string_view pageURL);
  // An http or https address with a host (the only pictures the pages may have fetched): kit's
  // one test, URLComponents::isWebAddress.
  static bool isWebAddress(std::string_view url);
};

}  // namespace mirthly
