/*
 * Runs the general web page on top of the shared web page base. The base loads the page and hands
 * over bridge commands, and runCommand routes each kind to one private handler. Invitation texts
 * persist across SendInvite commands in the share fields, and each such command replaces the
 * ShareSession built from them. Pictures are downloaded, for sharing or saving, only from web
 * addresses.
 */
#include "account/SecondViewController.h"

#include "account/BridgeOrigin.h"
#include "common/AppConfiguration.h"
#include "common/ScreenRegistry.h"
#include "common/ShareContentTable.h"
#include "common/WebViewPullRefresh.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/Format.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Strings.h"
#include "kit/media/ImageDownloader.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"

namespace mirthly {

SecondViewController::SecondViewController(const std::string& urlString)
    : WebPageViewController(urlString, Style{BridgePage::Web, "", -8, kit::Color::clear()}) {}

std::shared_ptr<SecondViewController> SecondViewController::create(const std::string& urlString) {
  return std::make_shared<SecondViewController>(urlString);
}

void SecondViewController::didFinishLoad(kit::WebView& webView) {
  // The title is read from the loaded document, so it follows whatever page the web view ended on
  // after in-page navigation.
  setTitle(webView.stringByEvaluatingJavaScriptFromString("document.title"));
  WebViewPullRefresh::stopPullDownWith(*webView.scrollView(), kLoadFinished);
}

void SecondViewController::back() {
  // Web history goes first: the screen is popped only when there is no web view or it has no page
  // to go back to.
  if (webView_ && webView_->canGoBack()) {
    webView_->goBack();
    return;
  }
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

bool SecondViewController::refusesNavigation(const std::string& text,
                                             kit::WebViewNavigationType type) {
  // The web host's login page: this screen never shows it.
  const std::string webHost = AppConfiguration::webHost();
  // Only navigations of type Other are refused, and only with a configured host: an empty host
  // would reduce the prefix to "/login?reurl" alone.
  return type == kit::WebViewNavigationType::Other && !webHost.empty() &&
         kit::hasPrefix(text, webHost + "/login?reurl");
}

void SecondViewController::bindingFailed(bool) { kit::Toast::show("", kBindingFailedToast); }

void SecondViewController::runCommand(const BridgeCommand& command) {
  using Kind = BridgeCommand::Kind;
  switch (command.kind) {
    case Kind::Copy:
      copyStr(command);
      break;
    case Kind::SendInvite:
      getInviteContent(command.share);
      showVexActivity();
      break;
    case Kind::CloseCurrentWindow:
      close();
      break;
    case Kind::SaveImage:
      saveImageWithurl(command.text);
      break;
    case Kind::Publish:
      publish();
      break;
    case Kind::EnterDetail:
      enterDetailViewController(command);
      break;
    default:
      break;
  }
}

void SecondViewController::copyStr(const BridgeCommand& command) {
  kit::Pasteboard::general().setString(command.text);
  kit::Toast::show("", kit::format(" ^_^ %@ ", command.tip));
}

void SecondViewController::getInviteContent(const BridgeShareValues& values) {
  // A field changes only when the command carries it, so a later invitation that omits the title
  // keeps the earlier one.
  if (values.title) _sharetitle = values.title;
  if (values.content) _sharecontent = values.content;
  if (values.link) _shareurl = values.link;
  // The previous session's picture is carried over unless this command names a new picture.
  std::optional<std::string> picture = invite_ ? invite_->pictureData() : std::nullopt;
  bool fetch = false;
  if (values.pic) {
    _imageurl = values.pic;
    picture.reset();
    fetch = true;
  } else if (!picture && _imageurl) {
    // The earlier invitation's picture did not arrive (yet): ask for it again.
    fetch = true;
  }
  // A new session replaces the old one on every invitation. The content callback captures copies
  // of the texts, so later changes to the fields leave this share as it is.
  ShareSession::Setup setup;
  setup.fixedLink = _shareurl;
  setup.content = [title = _sharetitle, content = _sharecontent](
                      long index, const std::optional<std::string>& link) {
    return ShareContentTable::forInvitation(index, title, content, link);
  };
  setup.copiedToast = kCopiedToast;
  setup.clearsMark = false;
  invite_ = ShareSession::create(std::move(setup));
  // The picture comes in the background, and only from the web: a page must not make the app
  // read a local file into a share.
  if (fetch && BridgeOrigin::isWebAddress(*_imageurl)) {
    invite_->fetchPicture(*_imageurl, SharePictureSource::Download);
  } else if (!fetch) {
    invite_->setPictureData(std::move(picture));
  }
}

void SecondViewController::showVexActivity() {
  if (invite_) invite_->showInWindow();
}

void SecondViewController::close() {
  kit::NotificationCenter::defaultCenter().post(kReturnHomeNotification);
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

void SecondViewController::saveImageWithurl(const std::string& address) {
  // Only a picture of the web, fetched in the background; one that cannot be had is reported
  // and never handed to the album.
  if (!BridgeOrigin::isWebAddress(address)) {
    kit::Toast::show("", kSaveFailedToast);
    return;
  }
  kit::ImageDownloader::shared().downloadImage(
      address, {}, [](const kit::ImagePtr& image, const std::string&, const kit::HttpError* error) {
        if (error || !image) {
          kit::Toast::show("", kSaveFailedToast);
          return;
        }
        kit::PhotoAlbum::shared().saveImage(
            image, [](const std::filesystem::path&, const std::optional<std::string>& saveError) {
              kit::Toast::show("", saveError ? kSaveFailedToast : kSavedToast);
            });
      });
}

void SecondViewController::publish() { ScreenRegistry::shared().openPost(shared_from_this(), {}); }

void SecondViewController::enterDetailViewController(const BridgeCommand& command) {
  // The member's pasteboard stays as it is: opening an item is no copy.
  ScreenRegistry::shared().openDetail(shared_from_this(), {command.text, command.tip, 0, {}});
}

}  // namespace mirthly
