#pragma once
// A view that shows web pages, as the phone toolkit's web view does, for the app's hosted pages,
// the video page and article bodies.
//
// Loading (see PageLoads): loadRequest (http, https or file), loadHTMLString with a base address,
// reload, stopLoading, goBack. Pages come through the shared HTTP transport, so they carry the
// cookies of CookieStorage::shared() (and store the ones the answer sets) and the "UserAgent"
// user default as their User-Agent. didFinishLoad waits for the page's pictures, so a delegate that
// sizes itself to the page sees its final height.
//
// Navigation: the delegate (held weakly) is asked before every main-frame navigation with its
// type; a refusal loads nothing. A navigation to another scheme than http, https, file or about
// ("ioscallback://...") that the delegate allows fails quietly. The page loads' safety rules
// (file addresses, the page limit, a few navigations a second that a page makes by itself) hold
// for every page.
//
// Scripts (see PageScript): inline scripts run when the page arrives, onclick attributes and
// "javascript:" links on a tap, and stringByEvaluatingJavaScriptFromString on the app's
// request. A script's change of `location` is a navigation of type Other, started right after
// the script has run, from the main loop. Time: the inline scripts of one load share one budget
// of PageScript::kTimeLimitSeconds, and the scripts of one tap another; once a budget of the page
// is spent, the page runs none of its own scripts until the next load. Each evaluation of the
// app has a short budget of its own (PageScript::kAppEvaluationSeconds) and runs on any page.
//
// The page is drawn in a content view inside scrollView(), whose content size is the page's
// laid-out size; a tap on a link, a button or an element with an onclick fires it.
//
// Pictures (see PagePictures): fetched a few at a time; their decoded pixels share a budget per
// page, the ones farthest from the screen let go and asked for again when they are drawn.
//
// Videos (see PageVideo): a tap on a <video> plays or pauses it; one video plays at a time. The
// page's videos stop and release their players when the page goes (another page shown, a
// reload, the web view released) and pause when the web view leaves its window.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/net/HttpError.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"
#include "kit/web/PageLoads.h"
#include "kit/web/PagePictures.h"
#include "kit/web/PageScript.h"
#include "kit/web/PageVideo.h"
#include "kit/web/PageVideoSource.h"
#include "kit/web/URLRequest.h"
#include "kit/web/WebDocument.h"
#include "kit/web/WebViewDelegate.h"

namespace kit {

class WebContentView;

class WebView : public View,
                private PageLoadsHost,
                private PageScriptHost,
                private PageVideoSource {
 public:
  // The error code of a file: address with no readable file behind it.
  static constexpr int kFileDoesNotExistErrorCode = PageLoads::kFileDoesNotExistErrorCode;
  // The error code of a page longer than the page limit.
  static constexpr int kPageTooLargeErrorCode = PageLoads::kPageTooLargeErrorCode;

  explicit WebView(const Rect& frame = {});
  ~WebView() override;
  static std::shared_ptr<WebView> create(const Rect& frame = {});

  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // --- Loading ---
  void loadRequest(const URLRequest& request);
  // `baseURL` (an http(s) or file: address, or "") is where the page's relative addresses
  // point and what the delegate sees as the request.
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  void reload();
  void stopLoading();
  void goBack();
  void goForward();
  bool canGoBack() const;
  bool canGoForward() const;
  bool isLoading() const { return loads_->isLoading(); }
  // The request of the load in progress, or of the page shown.
  const URLRequest& request() const { return loads_->request(); }
  // The address of the page shown ("" before the first one).
  std::string URL() const;
  // The page's title as its scripts see it ("" without a page).
  std::string pageTitle() const;
  // Counts the pages shown so far: a value kept across an asynchronous step tells whether the
  // page that started it is still the one shown.
  unsigned pageSerial() const { return loads_->pageSerial(); }

  // --- Scripts ---
  // Runs `script` in the page and returns its result as text; "" when it fails or gives
  // undefined or null.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

  // --- Settings ---
  // Off: the page's own scripts (inline, onclick, "javascript:" links) do not run; the app's
  // evaluations still do.
  bool scriptsEnabled() const { return scriptsEnabled_; }
  void setScriptsEnabled(bool enabled) { scriptsEnabled_ = enabled; }
  // Off: no page opens a file: address and file: pictures stay out (an article body).
  bool allowsFileAccess() const { return loads_->allowsFileAccess(); }
  void setAllowsFileAccess(bool allows) { loads_->setAllowsFileAccess(allows); }
  // A page wider than the view is scaled down to fit (the video page).
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool scales);
  // Opaque (the default): the page is drawn on white; otherwise the view's background colour
  // shows where the page has none.
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque);

  // The scroll view the page moves in (page scrolling off: scrollView()->setScrollEnabled(false)).
  const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
  // The page's scale on screen (below 1 when scaled to fit).
  double pageScale() const { return scale_; }

  // Bytes of decoded pixels the page's pictures hold now (see PagePictures: at most about its
  // budget).
  size_t pagePictureBytes() const;

  // --- Videos of the page shown ---
  size_t pageVideoCount() const { return videos_.size(); }
  const PageVideo& pageVideo(size_t index) const { return *videos_.at(index); }
  // The video's box in window coordinates; nullopt while it has none on screen.
  std::optional<Rect> windowFrameOfVideo(size_t index) const;

  // --- For the view-tree dump and the headless tour ---
  // The centre, in window coordinates, of the visible link or button whose text is `text`, else
  // of a visible text run that reads `text`; nullopt when the page shows no such text.
  std::optional<Point> windowPointOfText(const std::string& text) const;
  void dumpProperties(Json& entry) const override;

  void layoutSubviews() override;
  void didMoveToWindow() override;

 private:
  friend class WebContentView;

  void bindContent();
  void finishIfReady();
  void layoutPage();
  void handleTap(Point contentPoint);
  // A script of the page's own on `budget`: not run once the page's scripts are stopped, and
  // stops them when it spends the budget. `initiator`: whose act ran it (the page's as it loads,
  // or the member's tap), for the navigation it asks for.
  std::optional<std::string> runPageScript(const std::string& script, const std::string& origin,
                                           PageScript::Budget& budget,
                                           PageLoads::Initiator initiator);
  bool pageIsFile() const;
  PageScript& script();
  Rect visibleWindowRect() const;
  Rect pageRectInWindow(const Rect& pageRect) const;

  // PageLoadsHost
  bool pageLoadShouldStart(const URLRequest& request, WebViewNavigationType type) override;
  void pageLoadDidStart() override;
  void pageLoadShow(std::string_view html, const std::string& url) override;
  void pageLoadDidFinish() override;
  void pageLoadDidFail(const HttpError& error) override;
  std::string pageLoadResolve(const std::string& reference) override;
  // PageScriptHost
  std::string scriptPageTitle() override;
  void scriptSetPageTitle(const std::string& title) override;
  std::string scriptPageURL() override;
  void scriptNavigate(const std::string& url) override;
  void scriptReload() override;
  std::string scriptUserAgent() override;
  // A picture of the page came; `newSize`: the layout may move.
  void pictureArrived(bool newSize);
  // The part of the page on screen, in page coordinates.
  Rect visiblePageRect() const;
  // PageVideoSource
  int addPageVideo(PageVideoSpec spec) override;
  Size pageVideoSize(int index) override;
  void drawPageVideo(int index, cairo_t* cr, const Rect& box) override;
  void startAutoplay();
  // A video's new frame or state repaints its own box only.
  void pageVideoChanged(int index);

  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<WebContentView> contentView_;
  bool bound_ = false;

  // Made at once, given its host once a shared pointer holds the view (bindContent()).
  std::shared_ptr<PageLoads> loads_ = PageLoads::create({});
  std::unique_ptr<WebDocument> document_;
  std::unique_ptr<PageScript> script_;

  std::shared_ptr<PagePictures> pictures_;

  std::vector<std::unique_ptr<PageVideo>> videos_;

  PageScript::Budget loadBudget_{PageScript::kTimeLimitSeconds};
  bool pageScriptsStopped_ = false;

  bool scriptsEnabled_ = true;
  bool scalesPageToFit_ = false;
  bool opaque_ = true;
  double scale_ = 1;
  double laidOutWidth_ = -1;
  bool pageNeedsLayout_ = false;
  bool buildingPage_ = false;
};

using WebViewPtr = std::shared_ptr<WebView>;

}  // namespace kit
