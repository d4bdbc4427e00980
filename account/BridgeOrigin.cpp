/*
 * Decides from a page address whether the page may run bridge commands. It compares the page's
 * scheme, host and port with those of the configured API and web hosts, or tests the address for
 * exact equality with the bundle's file address.
 */
#include "account/BridgeOrigin.h"

#include <optional>

#include "common/AppConfiguration.h"
#include "common/MirthlyManager.h"
#include "kit/foundation/Bundle.h"
#include "kit/net/URLComponents.h"

namespace mirthly {

namespace {

bool sameOrigin(std::string_view pageURL, const std::string& host) {
  // An unset host matches no page.
  if (host.empty()) return false;
  const std::optional<kit::URLComponents> page = kit::URLComponents::parse(pageURL);
  const std::optional<kit::URLComponents> server = kit::URLComponents::parse(host);
  return page && server && page->isHTTP() && page->scheme == server->scheme &&
         page->host == server->host && page->port == server->port;
}

}  // namespace

std::string BridgeOrigin::offlinePageBaseURL() {
  std::string base = "file://" + kit::Bundle::main().root().string();
  // This yields one trailing slash whether or not the root path ends in one; isOfflinePage
  // compares against it character for character.
  if (base.back() != '/') base += '/';
  return base;
}

bool BridgeOrigin::isApiPage(std::string_view pageURL) {
  // The host the app's requests and pages go to.
  return sameOrigin(pageURL, MirthlyManager::apiHost());
}

bool BridgeOrigin::isServerPage(std::string_view pageURL) {
  return isApiPage(pageURL) || sameOrigin(pageURL, AppConfiguration::webHost());
}

bool BridgeOrigin::isOfflinePage(std::string_view pageURL) {
  return pageURL == offlinePageBaseURL();
}

bool BridgeOrigin::isWebAddress(std::string_view url) {
  return kit::URLComponents::isWebAddress(url);
}

}  // namespace mirthly
