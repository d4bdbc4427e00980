/*
 * Shows the member page in a web view and acts on its bridge commands. Share values are stored
 * field by field, a login-status command updates the session, and other commands open the settings
 * or the login cards. From viewDidLoad on it observes the refresh notification and reloads "/My"
 * each time. back posts that same notification before popping to the root. The sign-in flow is
 * built on the first login request, and its callbacks reload the page or post refresh.
 */
#include "account/MyViewController.h"

#include <nlohmann/json.hpp>

#include "account/SettingViewController.h"
#include "common/MemberSession.h"
#include "common/MirthlyRequest.h"
#include "common/WebViewPullRefresh.h"
#include "kit/controls/ProgressOverlay.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Values.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/NavigationController.h"

namespace mirthly {

MyViewController::MyViewController(const std::string& urlString)
    : WebPageViewController(urlString, Style{BridgePage::My, kTitle, -12, kit::Color::white()}) {}

std::shared_ptr<MyViewController> MyViewController::create(const std::string& urlString) {
  return std::make_shared<MyViewController>(urlString);
}

// This depends on the screen being owned by a shared_ptr, as create arranges; shared_from_this
// fails otherwise.
std::shared_ptr<MyViewController> MyViewController::self() {
  return std::static_pointer_cast<MyViewController>(shared_from_this());
}

void MyViewController::viewDidLoad() {
  WebPageViewController::viewDidLoad();
  view()->setBackgroundColor(kit::Color::white());
  // The observer is registered only once the view loads, so refresh notifications posted earlier
  // are not seen by this screen. The token is kept in refreshObserver_.
  refreshObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      MemberSession::kRefreshNotification,
      kit::weakly(this, [](MyViewController& self, const kit::Notification&) { self.refresh(); }));
}

void MyViewController::didFinishLoad(kit::WebView& webView) {
  // Returning early keeps the pull-down header spinning while any other load is still running.
  if (webView.isLoading()) return;
  WebViewPullRefresh::stopPullDownWith(*webView.scrollView(), kLoadFinished);
}

// The full URL is rebuilt from the path each time, so a refresh always returns to "/My" even after
// the page has navigated elsewhere.
void MyViewController::refresh() { webViewLoadRequest(MirthlyRequest::fullAddress("/My")); }

void MyViewController::back() {
  // The root screen brings the member's figures up to date, changed or not.
  kit::NotificationCenter::defaultCenter().post(MemberSession::kRefreshNotification);
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

void MyViewController::bindingFailed(bool notInstalled) {
  // notInstalled selects the jump-failed text, otherwise the binding-failed text. Both show the
  // error image for kTipSeconds, which is 2.
  showTipsViewWithTitle(notInstalled ? kJumpFailedTip : kBindingFailedTip, kErrorImage,
                        kTipSeconds);
}

void MyViewController::showTipsViewWithTitle(const std::string& title, const std::string& image,
                                             double delay) {
  // The overlay is set to remove itself from its superview when hidden, and hide is called with
  // the caller's delay. Nothing here keeps a reference to it.
  auto overlay = kit::ProgressOverlay::showHUDAddedTo(view(), true);
  overlay->setMode(kit::ProgressOverlay::Mode::CustomView);
  overlay->setCustomView(std::make_shared<kit::ImageView>(kit::namedImage(image)));
  overlay->setLabelText(title);
  overlay->setRemoveFromSuperViewOnHide(true);
  overlay->hide(true, delay);
}

void MyViewController::runCommand(const BridgeCommand& command) {
  using Kind = BridgeCommand::Kind;
  switch (command.kind) {
    case Kind::SetShareData:
      getInitShareData(command.share);
      break;
    case Kind::LoginStatus: {
      // The page says whether the server sees a member; nothing else changes.
      MemberSession::setLoggedIn(command.signedIn);
      kit::UserDefaults::standard().synchronize();
      break;
    }
    case Kind::Setting:
      enterSettingViewController();
      break;
    case Kind::Login:
      showLoginViewController();
      break;
    // Command kinds not listed are ignored by this method.
    default:
      break;
  }
}

void MyViewController::getInitShareData(const BridgeShareValues& values) {
  // Each field is replaced only when the command carries it. For example, a command holding only a
  // title keeps the previously stored link and picture.
  if (values.title) _sharetitle = values.title;
  if (values.content) _sharecontent = values.content;
  if (values.pic) _imageurl = values.pic;
  if (values.type) _type = values.type;
  if (values.link) _shareurl = values.link;
}

void MyViewController::enterSettingViewController() {
  auto navigation = navigationController();
  // Without a navigation controller the settings request is dropped.
  if (!navigation) return;
  auto settings = SettingViewController::create();
  settings->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(settings, true);
}

// --- Sign-in ---

CardSignIn& MyViewController::signIn() {
  // The flow is created once and kept in signIn_, so repeated login requests reuse the same cards
  // and callbacks.
  if (!signIn_) {
    signIn_ = CardSignIn::create(self(), {});
    signIn_->onSignedIn = kit::weakly(this, [](MyViewController& self, CardSignIn::Route route) {
      // Only the WeChat route reloads the web view directly. Every route posts refresh, which
      // reloads "/My" through this screen's observer.
      if (route == CardSignIn::Route::WeChat && self.webView_) self.webView_->reload();
      // Reloads this page too.
      kit::NotificationCenter::defaultCenter().post(MemberSession::kRefreshNotification);
    });
    signIn_->onRegistered = kit::weakly(this, [](MyViewController& self) {
      // Registration reloads only the current page and posts no notification.
      if (self.webView_) self.webView_->reload();
    });
  }
  return *signIn_;
}

void MyViewController::showLoginViewController() { signIn().showLogin(); }

}  // namespace mirthly
