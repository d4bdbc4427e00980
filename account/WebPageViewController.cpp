/*
 * Runs a web page inside a navigation screen and bridges it to the app. The constructor keeps the
 * address only if it parses. viewDidLoad builds the bar, the web view and its pull-down control,
 * which reloads InfoUrl_ on every pull and has its animation started once after kFirstLoadDelay.
 * shouldStartLoadWithRequest screens every navigation: a reload of a local page retries the last
 * failed address, refused navigations stop, and bridge commands parsed from the URL are checked
 * against the page's origin by mayRun. didFailLoadWithError records the failed address for retry
 * and swaps in the bundled offline page on network errors.
 */
#include "account/WebPageViewController.h"

#include <nlohmann/json.hpp>

#include "account/BridgeOrigin.h"
#include "account/SecondViewController.h"
#include "common/BackButton.h"
#include "common/MirthlyManager.h"
#include "common/ScreenMetrics.h"
#include "common/Theme.h"
#include "common/WebViewPullRefresh.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Values.h"
#include "kit/foundation/Weakly.h"
#include "kit/net/HttpError.h"
#include "kit/net/URLComponents.h"
#include "kit/services/ShareService.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"

namespace mirthly {

namespace {

// A value the page's script receives as a literal: JSON, ASCII only (so no line separator ends
// the string early), whatever quotes or backslashes it holds.
std::string scriptLiteral(const std::string& value) {
  return kit::Json(value).dump(-1, ' ', true, kit::Json::error_handler_t::replace);
}

// The request key is our own number and goes in as one; anything else goes in as a string.
std::string keyLiteral(const std::string& key) {
  // Digits with at most one leading minus count as a number. "12345" and "-7" go in bare; "12-3"
  // and an empty key go in as quoted strings.
  const bool number = !key.empty() && key.find_first_not_of("-0123456789") == std::string::npos &&
                      key.find('-', 1) == std::string::npos;
  return number ? key : scriptLiteral(key);
}

}  // namespace

WebPageViewController::WebPageViewController(const std::string& urlString, Style style)
    : style_(std::move(style)) {
  // Only a valid absolute address is kept; the page then has nothing to load.
  if (kit::URLComponents::parse(urlString)) InfoUrl_ = urlString;
}

void WebPageViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  view()->setBackgroundColor(kit::Color::white());
  initnavigationBar();
  // initwebView must come before addrefreshControl, which works on the web view's scroll view.
  initwebView();
  addrefreshControl();
}

void WebPageViewController::viewWillAppear(bool animated) {
  kit::ViewController::viewWillAppear(animated);
  // The edge swipe still goes back with the custom back button.
  if (auto navigation = navigationController()) {
    navigation->interactivePopGestureRecognizer()->setDelegate({});
  }
}

void WebPageViewController::initnavigationBar() {
  if (!style_.fixedTitle.empty()) setTitle(style_.fixedTitle);
  const kit::BarTextAttributes titleAttributes{kit::Font::systemFont(20), kit::Color::white()};
  auto& appearance = kit::NavigationBar::appearance();
  appearance.barTintColor = Theme::color();
  if (auto navigation = navigationController()) {
    const auto& bar = navigation->navigationBar();
    bar->setTitleTextAttributes(titleAttributes);
    bar->setBarTintColor(Theme::color());
    bar->setTranslucent(false);
    bar->setBackgroundImage(nullptr);
    bar->setShadowImage(nullptr);
  }
  BackButton::install(*navigationItem(), style_.fixedSpace,
                      kit::weakly(this, [](WebPageViewController& self) { self.back(); }));
}

void WebPageViewController::initwebView() {
  const kit::Rect screen = kit::Screen::main().bounds();
  webView_ =
      kit::WebView::create({0, 0, screen.width(), screen.height() - ScreenMetrics::kBarsHeight});
  // Handing shared_from_this to the web view requires the controller to be held by a shared_ptr
  // before viewDidLoad runs.
  webView_->setDelegate(std::static_pointer_cast<WebPageViewController>(shared_from_this()));
  webView_->setBackgroundColor(style_.webBackground);
  webView_->setOpaque(false);
  view()->addSubview(webView_);
}

void WebPageViewController::addrefreshControl() {
  kit::ScrollView& scroll = *webView_->scrollView();
  WebViewPullRefresh::setup(scroll);
  WebViewPullRefresh::setPullDownEnable(scroll, true);
  // Every pull-down loads the first page again, also after links were followed.
  WebViewPullRefresh::setLoadingBlock(scroll,
                                      kit::weakly(this, [](WebPageViewController& self, bool) {
                                        // Each pull loads InfoUrl_, never refreshUrl_. With an
                                        // unparsable address InfoUrl_ is empty, and
                                        // webViewLoadRequest does nothing.
                                        self.webViewLoadRequest(self.InfoUrl_);
                                      }));
  firstLoad_ =
      kit::DelayedCall(kFirstLoadDelay, kit::weakly(this, [](WebPageViewController& self) {
                         WebViewPullRefresh::startPullDownAnimate(*self.webView_->scrollView());
                       }));
}

void WebPageViewController::webViewLoadRequest(const std::string& url) {
  if (url.empty() || !webView_) return;
  webView_->loadRequest(kit::URLRequest::requestWithURL(url));
}

void WebPageViewController::webViewLoadHTMLPage(const std::string& name) {
  if (!webView_) return;
  // "offline.html" splits into "offline" and "html"; a name without a dot is looked up with an
  // empty type. A missing resource is logged, and the current page stays.
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string type = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  const std::optional<std::string> html = kit::Bundle::main().textResource(base, type);
  if (!html) {
    kit::log::warning("Web page: the bundle has no " + name);
    return;
  }
  webView_->loadHTMLString(*html, BridgeOrigin::offlinePageBaseURL());
}

void WebPageViewController::openNewpage(const std::string& address) {
  auto navigation = navigationController();
  if (!navigation) return;
  auto page = SecondViewController::create(address);
  page->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(page, true);
}

void WebPageViewController::linkToWeixin() {
  auto& sharing = kit::ShareService::shared();
  if (!sharing.isWeChatInstalled()) {
    // true marks the case where WeChat is not installed; a failed query below passes false.
    bindingFailed(true);
    return;
  }
  // The identity is for the page that asked: once another page has come, it is not handed on.
  const unsigned askingPage = webView_ ? webView_->pageSerial() : 0;
  sharing.queryWeChatUser(kit::weakly(
      this, [askingPage](WebPageViewController& self, bool success,
                         const std::optional<kit::SocialUser>& user, const std::string&) {
        // A failed query reports bindingFailed(false) and returns before the authorization is
        // cancelled; both other paths end by cancelling it.
        if (!success) {
          self.bindingFailed(false);
          return;
        }
        if (self.webView_ && self.webView_->pageSerial() != askingPage) {
          kit::log::warning(
              "Web page: dropped the WeChat identity; another page came since it was asked");
        } else if (user && self.webView_) {
          // A missing unionid is passed as an empty string. All three arguments go through
          // scriptLiteral or keyLiteral, so quotes in them cannot end the script's strings early.
          const kit::Json* unionid = kit::lookup(user->rawData, "unionid");
          const std::string unionText = unionid ? kit::describe(unionid) : std::string();
          self.webView_->stringByEvaluatingJavaScriptFromString(
              "SetOpenID(" + scriptLiteral(user->uid) + ", " + scriptLiteral(unionText) + ", " +
              keyLiteral(MirthlyManager::dateString()) + ")");
        }
        // The next binding asks WeChat again.
        kit::ShareService::shared().cancelWeChatAuthorization();
      }));
}

bool WebPageViewController::mayRun(const BridgeCommand& command) const {
  const std::string page = webView_ ? webView_->URL() : std::string();
  // Malformed commands fall to the default case, so one from another host is logged as refused
  // rather than dropped silently.
  switch (command.kind) {
    case BridgeCommand::Kind::RefreshErrorPage:
      return BridgeOrigin::isServerPage(page) || BridgeOrigin::isOfflinePage(page);
    case BridgeCommand::Kind::LoginStatus:
      // Only the API host's own page tells the client whether its member is signed in.
      return BridgeOrigin::isApiPage(page);
    default:
      return BridgeOrigin::isServerPage(page);
  }
}

void WebPageViewController::retry() {
  // A recorded failure takes precedence, so after one the refresh command retries that page rather
  // than the start address.
  webViewLoadRequest(refreshUrl_.empty() ? InfoUrl_ : refreshUrl_);
}

bool WebPageViewController::shouldStartLoadWithRequest(kit::WebView&,
                                                       const kit::URLRequest& request,
                                                       kit::WebViewNavigationType navigationType) {
  const std::string& url = request.URL();
  // The offline page reloaded: load the failed page instead.
  if (navigationType == kit::WebViewNavigationType::Reload && kit::hasPrefix(url, "file://")) {
    retry();
    return false;
  }
  const std::optional<std::string> text = kit::percentDecode(url);
  // The refusal check sees the percent-decoded address. When decoding fails, the check is skipped
  // and the raw URL goes on to parsing.
  if (text && refusesNavigation(*text, navigationType)) return false;
  const std::optional<BridgeCommand> command =
      BridgeCommand::parse(style_.page, url, navigationType);
  // Anything that does not parse as a bridge command loads as a normal navigation.
  if (!command) return true;
  // A command never loads; it runs only when the page may ask for it and it is whole.
  if (!mayRun(*command)) {
    kit::log::warning("Web page: refused a bridge command from a page of another host");
    return false;
  }
  // Open pushes a SecondViewController for the address, LinkToweixin starts the WeChat query, and
  // every remaining kind goes to runCommand.
  switch (command->kind) {
    case BridgeCommand::Kind::Malformed:
      return false;
    case BridgeCommand::Kind::RefreshErrorPage:
      retry();
      return false;
    case BridgeCommand::Kind::Open:
      openNewpage(command->text);
      return false;
    case BridgeCommand::Kind::LinkToweixin:
      linkToWeixin();
      return false;
    default:
      runCommand(*command);
      return false;
  }
}

void WebPageViewController::didFailLoadWithError(kit::WebView&, const kit::HttpError& error) {
  // Failures of local pages are not recorded, so a failing offline page cannot replace the server
  // address that retry goes back to.
  if (!error.failingURL.empty() && !kit::hasPrefix(error.failingURL, "file://")) {
    refreshUrl_ = error.failingURL;
  }
  // Only these three network errors bring up the offline page; any other failure leaves the web
  // view as it is.
  if (error.code == kit::URLError::TimedOut ||
      error.code == kit::URLError::NotConnectedToInternet ||
      error.code == kit::URLError::CannotConnectToHost) {
    webViewLoadHTMLPage(kOfflinePage);
  }
}

}  // namespace mirthly
