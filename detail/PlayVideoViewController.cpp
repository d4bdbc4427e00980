/*
 * Builds the video page and handles its web band's loading. The constructor only stores the five
 * strings; viewDidLoad lays out the controls, starts the cellular check and loads the video
 * address. The band's delegate calls route navigations through VideoPageNavigation and send
 * failures to the bundle's offline page, recording the failed address in refreshUrl so a retry can
 * load it again. Sharing runs through a ShareSession set up once, whose closures copy the id and
 * title rather than holding the page.
 */
#include "detail/PlayVideoViewController.h"

#include "common/ContentKind.h"
#include "common/MemberSession.h"
#include "common/ShareContentTable.h"
#include "common/ShareCount.h"
#include "common/ShareLink.h"
#include "common/SharePicture.h"
#include "common/StringExtension.h"
#include "detail/VideoPageNavigation.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/net/URLComponents.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"

namespace mirthly {
namespace {

const ContentKind& video() { return ContentKind::of(ContentKind::Video); }

// The file: address of a local folder, ending in "/" so relative addresses resolve inside it.
std::string folderURL(const std::filesystem::path& folder) {
  std::string url = "file://";
  for (const auto& part : std::filesystem::absolute(folder).relative_path()) {
    // relative_path drops the root, so there is no empty leading part; empty parts are skipped
    // anyway.
    if (part.empty()) continue;
    url += "/" + kit::percentEncode(part.string());
  }
  return url + "/";
}

}  // namespace

PlayVideoViewController::PlayVideoViewController(std::string urlString, std::string description,
                                                 std::string shareCount, std::string infoId,
                                                 std::string imageUrl)
    : videoUrl(std::move(urlString)),
      _descriptionStr(std::move(description)),
      _shareCount(std::move(shareCount)),
      _infoId(std::move(infoId)),
      _imageUrl(std::move(imageUrl)) {}

void PlayVideoViewController::viewDidLoad() {
  // setUp must come first: webViewLoadRequest uses _webView, which only setUp creates.
  setUp();
  cellularWarning_.checkReachability();
  webViewLoadRequest(videoUrl);
}

void PlayVideoViewController::setUp() {
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = screen.width();
  const double H = screen.height();

  _backBtn = kit::Button::create(kit::ButtonType::Custom, {15, 20, 30, 30});
  _backBtn->setImage(kit::namedImage("back"), kit::ControlStateNormal);
  _backBtn->setTitleColor(kit::Color::white(), kit::ControlStateNormal);
  _backBtn->addTarget(
      kit::weakly(this, [](PlayVideoViewController& self, kit::Control&) { self.back(); }),
      kit::ControlEventTouchUpInside);
  view()->addSubview(_backBtn);

  // The band the video's page plays in: 576/1242 of the screen height, centred.
  const double band = H * 576 / 1242;
  // On an 812-point-high screen the band is about 377 high and starts about 218 down.
  _webView = kit::WebView::create({0, (H - band) * 0.5, W, band});
  // The delegate is held weakly, and shared_from_this needs the page to be owned by a shared_ptr
  // before viewDidLoad runs.
  _webView->setDelegate(std::weak_ptr<kit::WebViewDelegate>(
      std::static_pointer_cast<PlayVideoViewController>(shared_from_this())));
  _webView->setBackgroundColor(kit::Color::clear());
  _webView->setOpaque(false);
  view()->addSubview(_webView);

  const kit::Font titleFont = kit::Font::systemFont(14);
  // The title's height is measured within 60 points, and the label is placed so that its bottom
  // sits 50 above the screen's foot.
  const double t = sizeWithFont(_descriptionStr, titleFont, {W - 30, 60}).height;
  _description = kit::Label::create({15, H - 50 - t, W - 30, t});
  _description->setTextColor(kit::Color::white());
  _description->setNumberOfLines(3);
  _description->setFont(titleFont);
  _description->setTextAlignment(kit::TextAlignment::Left);
  _description->setText(_descriptionStr);
  view()->addSubview(_description);

  const kit::Font countFont = kit::Font::systemFont(15);
  const double s = sizeWithFont(_shareCount, countFont, {60, 20}).width;
  // s+20 leaves room for the icon beside the count: a count 30 wide gives a 50-wide button at
  // W-65, 15 from the right edge.
  _shareBtn = kit::Button::create(kit::ButtonType::Custom, {W - (s + 20 + 15), H - 40, s + 20, 20});
  _shareBtn->setImage(kit::namedImage("share_1"), kit::ControlStateNormal);
  _shareBtn->setTitle(_shareCount, kit::ControlStateNormal);
  _shareBtn->setTitleColor(kit::Color::white(), kit::ControlStateNormal);
  _shareBtn->setImageEdgeInsets({0, -5, 0, 0});
  _shareBtn->titleLabel()->setFont(countFont);
  _shareBtn->addTarget(
      kit::weakly(this, [](PlayVideoViewController& self, kit::Control&) { self.share(); }),
      kit::ControlEventTouchUpInside);
  view()->addSubview(_shareBtn);

  // The share session fetches the thumbnail from the disk cache or the network in the
  // background, so the page opens at once even offline.
  ShareSession::Setup setup;
  const std::string id = _infoId;
  setup.link = [id](const std::string& domain) -> std::optional<std::string> {
    return ShareLink::forMember(video().shareLetter, domain, id);
  };
  const std::string text = _descriptionStr;
  setup.content = [text](long index, const std::optional<std::string>& link) {
    return ShareContentTable::forItem(ShareItemKind::Video, index, text, link);
  };
  // This page counts a share only for a signed-in member, and only once it succeeded; the count
  // goes out also when the page was closed while the share ran.
  setup.onShared = [id] {
    if (MemberSession::isLoggedIn()) shareCountWithId(id, std::string(video().type));
  };
  share_ = ShareSession::create(std::move(setup));
  // Without an image address no picture is fetched.
  if (!_imageUrl.empty()) share_->fetchPicture(_imageUrl, SharePictureSource::CacheOrDownload);
}

// --- Loading, offline page and retry ---

void PlayVideoViewController::webViewLoadRequest(const std::string& url) {
  _webView->loadRequest(kit::URLRequest::requestWithURL(url));
}

void PlayVideoViewController::webViewLoadHTMLPage(const std::string& fileName) {
  // The name splits at its last dot, so "offline.html" gives "offline" and "html"; a name without
  // a dot is passed whole with an empty type.
  const size_t dot = fileName.rfind('.');
  const std::string name = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  const std::string type = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
  const auto html = kit::Bundle::main().textResource(name, type);
  if (!html) {
    kit::log::error("The bundle has no " + fileName);
    return;
  }
  // With the bundle's root as the base, the page's relative links and images resolve inside the
  // bundle.
  _webView->loadHTMLString(*html, folderURL(kit::Bundle::main().root()));
}

bool PlayVideoViewController::shouldStartLoadWithRequest(
    kit::WebView&, const kit::URLRequest& request, kit::WebViewNavigationType navigationType) {
  switch (VideoPageNavigation::decide(request.URL(), navigationType)) {
    case VideoPageNavigation::Decision::Allow:
      return true;
    case VideoPageNavigation::Decision::Retry:
      // Before any page failed there is nothing to retry; the page shown stays as it is.
      if (!refreshUrl.empty()) webViewLoadRequest(refreshUrl);
      return false;
    case VideoPageNavigation::Decision::Refuse:
      kit::log::info("Video page: refused a navigation to a " +
                     kit::URLComponents::schemeOf(request.URL()) + " address");
      return false;
  }
  // Reached only for a value outside the three decisions; such a navigation is refused.
  return false;
}

void PlayVideoViewController::didFailLoadWithError(kit::WebView&, const kit::HttpError& error) {
  // Local failures are not recorded, so a retry loads the last remote page and not the offline
  // page.
  if (!kit::hasPrefix(error.failingURL, "file://")) refreshUrl = error.failingURL;
  switch (error.code) {
    case kit::URLError::TimedOut:
    case kit::URLError::NotConnectedToInternet:
    case kit::URLError::CannotConnectToHost:
      webViewLoadHTMLPage(kErrorPage);
      break;
    // Other errors leave the band as it is and show no offline page.
    default:
      break;
  }
}

// --- Actions ---

void PlayVideoViewController::back() { dismissViewControllerAnimated(true); }

void PlayVideoViewController::share() { showVexActivity(); }

void PlayVideoViewController::showVexActivity() {
  // With no share session the tap does nothing.
  if (share_) share_->showInView(view());
}

void PlayVideoViewController::shareCountWithId(const std::string& infoId, const std::string& type) {
  ShareCount::send(infoId, type);
}

}  // namespace mirthly
