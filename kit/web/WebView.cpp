#include "kit/web/WebView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageLoader.h"
#include "kit/net/BodyLimits.h"
#include "kit/net/HttpTransport.h"
#include "kit/net/URLComponents.h"
#include "kit/ui/Screen.h"
#include "kit/web/WebContentView.h"

namespace kit {

namespace {

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// The path of a file: address; nullopt when it names no local file.
std::optional<std::string> filePath(const std::string& url) {
  std::string rest = url.substr(5);  // after "file:"
  if (hasPrefix(rest, "//")) {
    rest = rest.substr(2);
    const size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
  }
  const size_t end = rest.find_first_of("?#");
  if (end != std::string::npos) rest.erase(end);
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  return percentDecode(rest);
}

std::string escapeText(const std::string& text) {
  return replaceAll(replaceAll(replaceAll(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

std::string withoutFragment(const std::string& url) {
  const size_t hash = url.find('#');
  return hash == std::string::npos ? url : url.substr(0, hash);
}

}  // namespace

WebView::WebView(const Rect& frame) : View(frame) {
  scrollView_ = ScrollView::create(Rect(0, 0, frame.width(), frame.height()));
  scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  scrollView_->setClipsToBounds(true);
  // A short page still moves under a pull, so a refresh header can be pulled into view.
  scrollView_->setAlwaysBounceVertical(true);
  // Added in bindContent(): a subview added here, before a shared pointer holds the web view,
  // would get no superview, and every conversion from the page to the window would skip the
  // scroll offset and the web view's own place.
}

WebView::~WebView() {
  videos_.clear();
  if (task_) task_->cancel();
  for (const auto& [url, token] : imageLoads_) ImageLoader::shared().cancelLoad(token.get());
}

std::shared_ptr<WebView> WebView::create(const Rect& frame) {
  auto view = std::make_shared<WebView>(frame);
  view->bindContent();
  return view;
}

void WebView::bindContent() {
  if (bound_) return;
  bound_ = true;
  addSubview(scrollView_);
  contentView_ = WebContentView::create(std::static_pointer_cast<WebView>(shared_from_this()));
  contentView_->setFrame(Rect(0, 0, bounds().width(), 0));
  scrollView_->addSubview(contentView_);
}

// --- Loading ---

void WebView::loadRequest(const URLRequest& request) {
  bindContent();
  Navigation navigation;
  navigation.request = request;
  startNavigation(std::move(navigation));
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  bindContent();
  Navigation navigation;
  navigation.request = URLRequest{baseURL.empty() ? std::string("about:blank") : baseURL};
  navigation.html = html;
  startNavigation(std::move(navigation));
}

void WebView::reload() {
  bindContent();
  Navigation navigation;
  navigation.type = WebViewNavigationType::Reload;
  navigation.step = HistoryStep::Replace;
  if (historyIndex_ >= 0) {
    const HistoryEntry& entry = history_[historyIndex_];
    navigation.request = URLRequest{entry.url};
    navigation.html = entry.html;
  } else if (!request_.url.empty()) {
    navigation.request = request_;
  } else {
    return;
  }
  startNavigation(std::move(navigation));
}

void WebView::goBack() {
  if (!canGoBack()) return;
  const HistoryEntry& entry = history_[historyIndex_ - 1];
  startNavigation({URLRequest{entry.url}, WebViewNavigationType::BackForward, entry.html,
                   HistoryStep::MoveTo, historyIndex_ - 1});
}

void WebView::goForward() {
  if (!canGoForward()) return;
  const HistoryEntry& entry = history_[historyIndex_ + 1];
  startNavigation({URLRequest{entry.url}, WebViewNavigationType::BackForward, entry.html,
                   HistoryStep::MoveTo, historyIndex_ + 1});
}

bool WebView::canGoBack() const { return historyIndex_ > 0; }

bool WebView::canGoForward() const {
  return historyIndex_ >= 0 && historyIndex_ + 1 < static_cast<int>(history_.size());
}

void WebView::stopLoading() { cancelLoad(true); }

std::string WebView::URL() const { return pageURL_; }

std::string WebView::pageTitle() const { return document_ ? document_->title() : std::string(); }

void WebView::cancelLoad(bool report) {
  if (!loading_) return;
  ++generation_;
  if (task_) {
    auto task = std::move(task_);
    task->cancel();
  }
  loading_ = false;
  committed_ = false;
  pendingImages_.clear();
  if (report) {
    fail(HttpError{URLError::Cancelled, request_.url, "The page load was stopped"});
  }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): callers hand their navigation over
bool WebView::startNavigation(Navigation navigation) {
  auto keep = shared_from_this();
  const std::string scheme = URLComponents::schemeOf(navigation.request.url);
  if (auto delegate = delegate_.lock()) {
    if (!delegate->shouldStartLoadWithRequest(*this, navigation.request, navigation.type)) {
      return false;
    }
  }
  if (!navigation.html && !isWebScheme(scheme) && scheme != "file" && scheme != "about") {
    // Another app's address (the bridge's "ioscallback://"): nothing to load here.
    log::debug("Web view: no page to load for a " +
               (scheme.empty() ? std::string("relative") : scheme) + " address");
    return false;
  }
  if (navigation.type == WebViewNavigationType::LinkClicked && !navigation.html &&
      withoutFragment(navigation.request.url) == withoutFragment(pageURL_) &&
      navigation.request.url.find('#') != std::string::npos) {
    return false;  // a jump inside the page shown
  }
  cancelLoad(true);
  const unsigned generation = ++generation_;
  loading_ = true;
  committed_ = false;
  request_ = navigation.request;
  if (auto delegate = delegate_.lock()) delegate->didStartLoad(*this);
  if (!loading_ || generation != generation_) return true;  // the delegate started another
  fetch(navigation, generation);
  return true;
}

void WebView::fetch(const Navigation& navigation, unsigned generation) {
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  const std::string url = navigation.request.url;
  const std::string scheme = URLComponents::schemeOf(url);
  if (navigation.html || scheme == "about" || scheme == "file") {
    // Local pages arrive from the main loop too, so every load reports in the same order.
    dispatch::main().async([weak, navigation, generation, url, scheme] {
      auto self = weak.lock();
      if (!self || generation != self->generation_) return;
      const std::size_t limit = BodyLimits::webPageBytes();
      if (navigation.html) {
        if (navigation.html->size() > limit) {
          self->failTooLarge(url, navigation.html->size());
          return;
        }
        self->commit(navigation, *navigation.html, "text/html", url);
        return;
      }
      if (scheme == "about") {
        self->commit(navigation, "", "text/html", url);
        return;
      }
      const auto path = filePath(url);
      std::error_code sizeError;
      const auto size = path ? std::filesystem::file_size(*path, sizeError) : 0;
      if (path && !sizeError && size > limit) {
        self->failTooLarge(url, size);
        return;
      }
      std::ifstream in;
      if (path) in.open(*path, std::ios::binary);
      std::ostringstream body;
      if (in) body << in.rdbuf();
      if (!path || !in || in.bad()) {
        self->fail(HttpError{kFileDoesNotExistErrorCode, url, "The file does not exist"});
        return;
      }
      const std::string mime = hasSuffix(url, ".txt") ? "text/plain" : "text/html";
      self->commit(navigation, body.str(), mime, url);
    });
    return;
  }
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.maximumBodyBytes = BodyLimits::webPageBytes();
  const std::string userAgent = UserDefaults::standard().stringForKey("UserAgent");
  if (!userAgent.empty()) request.setHeader("User-Agent", userAgent);
  task_ = HttpTransport::shared()->start(
      std::move(request), {}, [weak, navigation, generation, url](const TransportResult& result) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        self->task_.reset();
        if (result.error) {
          HttpError error = *result.error;
          if (error.failingURL.empty()) error.failingURL = url;
          if (error.code == URLError::DataLengthExceedsMaximum) {
            error.code = kPageTooLargeErrorCode;
            log::warning("Web view: the page is longer than " +
                         std::to_string(BodyLimits::webPageBytes()) + " bytes; not shown");
          }
          self->fail(error);
          return;
        }
        const HttpResponse& response = result.response;
        self->commit(navigation, response.body, response.mimeType(),
                     response.url.empty() ? url : response.url);
      });
}

void WebView::commit(const Navigation& navigation, const std::string& body,
                     const std::string& mimeType, const std::string& finalURL) {
  auto keep = shared_from_this();
  // A page is parsed from the body as it came; only a picture or plain text is wrapped.
  std::string wrapped;
  std::string_view html = body;
  if (hasPrefix(mimeType, "image/")) {
    wrapped =
        "<html><body style=\"margin:0\"><img src=\"" + escapeText(finalURL) + "\"></body></html>";
    html = wrapped;
  } else if (mimeType == "text/plain") {
    wrapped = "<html><body><pre>" + escapeText(body) + "</pre></body></html>";
    html = wrapped;
  }
  ++page_;
  script_.reset();
  scriptNavigation_.reset();
  loadBudget_ = PageScript::Budget(PageScript::kTimeLimitSeconds);
  pageScriptsStopped_ = false;
  images_.clear();
  for (const auto& [url, token] : imageLoads_) ImageLoader::shared().cancelLoad(token.get());
  imageLoads_.clear();
  pendingImages_.clear();
  pageURL_ = finalURL;
  committed_ = true;
  document_.reset();
  // The page that goes takes its videos with it.
  videos_.clear();
  buildingPage_ = true;
  document_ = std::make_unique<WebDocument>(html, finalURL, static_cast<PageImageSource*>(this),
                                            static_cast<PageVideoSource*>(this));
  buildingPage_ = false;
  if (document_->wasFlattened()) {
    log::warning("Web view: the page nests too deeply; what lies deeper is shown as plain text");
  }

  HistoryEntry entry{finalURL, navigation.html};
  switch (navigation.step) {
    case HistoryStep::Push:
      if (historyIndex_ + 1 < static_cast<int>(history_.size())) history_.resize(historyIndex_ + 1);
      history_.push_back(std::move(entry));
      historyIndex_ = static_cast<int>(history_.size()) - 1;
      break;
    case HistoryStep::Replace:
      if (historyIndex_ >= 0) {
        history_[historyIndex_] = std::move(entry);
      } else {
        history_.push_back(std::move(entry));
        historyIndex_ = 0;
      }
      break;
    case HistoryStep::MoveTo:
      historyIndex_ = std::clamp(navigation.historyIndex, 0, static_cast<int>(history_.size()) - 1);
      break;
  }

  layoutPage();
  scrollView_->setContentOffset(Point{0, 0});
  if (scriptsEnabled_) {
    const unsigned page = page_;
    const std::vector<std::string> scripts = document_->scripts();
    for (size_t i = 0; i < scripts.size() && page == page_ && !pageScriptsStopped_; ++i) {
      runPageScript(scripts[i], "inline script " + std::to_string(i + 1) + " of " + finalURL,
                    loadBudget_);
    }
    if (page != page_) return;
  }
  contentView_->setNeedsDisplay();
  startAutoplay();
  finishIfReady();
}

void WebView::finishIfReady() {
  if (!loading_ || !committed_ || !pendingImages_.empty()) return;
  loading_ = false;
  committed_ = false;
  if (auto delegate = delegate_.lock()) delegate->didFinishLoad(*this);
}

void WebView::failTooLarge(const std::string& url, std::uintmax_t bytes) {
  log::warning("Web view: the page of " + std::to_string(bytes) + " bytes is longer than " +
               std::to_string(BodyLimits::webPageBytes()) + "; not shown");
  fail(HttpError{kPageTooLargeErrorCode, url, "The page is longer than the page limit"});
}

void WebView::fail(const HttpError& error) {
  auto keep = shared_from_this();
  if (error.code != URLError::Cancelled) {
    loading_ = false;
    committed_ = false;
    ++generation_;
  }
  log::info("Web view: load failed (" + std::to_string(error.code) + ")");
  if (auto delegate = delegate_.lock()) delegate->didFailLoadWithError(*this, error);
}

void WebView::navigateFromPage(const std::string& reference, WebViewNavigationType type) {
  if (!document_) return;
  const std::string url = document_->resolve(reference);
  if (url.empty()) return;
  if (URLComponents::schemeOf(url) == "file" && (!pageIsFile() || !allowsFileAccess_)) {
    log::warning("Web view: refused a page's navigation to a local file (from " +
                 URLComponents::schemeOf(pageURL_) + " page)");
    return;
  }
  Navigation navigation;
  navigation.request = URLRequest{url};
  navigation.type = type;
  startNavigation(std::move(navigation));
}

bool WebView::pageIsFile() const { return URLComponents::schemeOf(pageURL_) == "file"; }

// --- Scripts ---

PageScript& WebView::script() {
  if (!script_) script_ = std::make_unique<PageScript>(static_cast<PageScriptHost&>(*this));
  return *script_;
}

std::optional<std::string> WebView::runPageScript(const std::string& source,
                                                  const std::string& origin,
                                                  PageScript::Budget& budget) {
  if (pageScriptsStopped_) return std::nullopt;
  auto result = script().evaluate(source, origin, budget);
  if (budget.spent()) {
    pageScriptsStopped_ = true;
    log::warning(
        "Web view: the page used up its script time; its scripts stay off until it loads again");
  }
  flushScriptNavigation();
  return result;
}

void WebView::flushScriptNavigation() {
  if (!scriptNavigation_) return;
  Navigation navigation = std::move(*scriptNavigation_);
  scriptNavigation_.reset();
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  const unsigned page = page_;
  dispatch::main().async([weak, navigation, page] {
    auto self = weak.lock();
    if (!self || page != self->page_) return;
    if (navigation.type == WebViewNavigationType::Reload) {
      self->reload();
    } else {
      self->navigateFromPage(navigation.request.url, navigation.type);
    }
  });
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& source) {
  PageScript::Budget budget(PageScript::kAppEvaluationSeconds);
  auto result = script().evaluate(source, "evaluation", budget);
  flushScriptNavigation();
  return result.value_or(std::string());
}

std::string WebView::scriptPageTitle() { return pageTitle(); }

void WebView::scriptSetPageTitle(const std::string& title) {
  if (document_) document_->setTitle(title);
}

std::string WebView::scriptPageURL() {
  return pageURL_.empty() ? std::string("about:blank") : pageURL_;
}

void WebView::scriptNavigate(const std::string& url) {
  // The last assignment of a run wins, as a browser replaces a pending navigation.
  Navigation navigation;
  navigation.request = URLRequest{url};
  navigation.type = WebViewNavigationType::Other;
  scriptNavigation_ = std::move(navigation);
}

void WebView::scriptReload() {
  Navigation navigation;
  navigation.type = WebViewNavigationType::Reload;
  scriptNavigation_ = std::move(navigation);
}

std::string WebView::scriptUserAgent() {
  return UserDefaults::standard().stringForKey("UserAgent");
}

// --- Pictures ---

ImagePtr WebView::pageImage(const std::string& url) {
  auto it = images_.find(url);
  return it == images_.end() ? nullptr : it->second;
}

void WebView::requestPageImage(const std::string& url) {
  if (images_.count(url) != 0 || imageLoads_.count(url) != 0) return;
  const std::string scheme = URLComponents::schemeOf(url);
  if (scheme == "file") {
    // Pictures on disk are for pages that came from disk themselves.
    if (!pageIsFile() || !allowsFileAccess_) return;
    imageLoads_[url] = nullptr;
    if (auto path = filePath(url)) {
      if (ImagePtr image = imageWithContentsOfFile(*path)) images_[url] = image;
    }
    return;
  }
  if (!isWebScheme(scheme)) return;
  auto token = std::make_shared<int>(0);
  imageLoads_[url] = token;
  pendingImages_.insert(url);
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  const unsigned page = page_;
  ImageLoader::shared().loadImage(
      token, "", url, nullptr, ImageLoadOptionsNone, [](const ImagePtr&) {}, {},
      [weak, page](const ImagePtr& image, const HttpError*, ImageCacheType,
                   const std::string& url) {
        if (auto self = weak.lock()) self->imageArrived(url, image, page);
      });
}

void WebView::imageArrived(const std::string& url, const ImagePtr& image, unsigned page) {
  if (page != page_) return;
  pendingImages_.erase(url);
  if (image) images_[url] = image;
  // A picture from the memory cache arrives while the page is being built; its layout follows.
  if (buildingPage_) return;
  // The picture's size may move everything below it.
  if (image) layoutPage();
  finishIfReady();
}

// --- Layout, drawing, touch ---

void WebView::setScalesPageToFit(bool scales) {
  scalesPageToFit_ = scales;
  pageNeedsLayout_ = true;
  setNeedsLayout();
}

void WebView::setOpaque(bool opaque) {
  opaque_ = opaque;
  if (contentView_) contentView_->setNeedsDisplay();
}

void WebView::layoutSubviews() {
  View::layoutSubviews();
  scrollView_->setFrame(bounds());
  if (document_ && (pageNeedsLayout_ || bounds().width() != laidOutWidth_)) layoutPage();
}

void WebView::layoutPage() {
  if (!document_ || !contentView_) return;
  double width = bounds().width();
  if (width <= 0) width = Screen::main().bounds().width();
  const double height =
      bounds().height() > 0 ? bounds().height() : Screen::main().bounds().height();
  document_->layout(static_cast<int>(std::floor(width)), static_cast<int>(std::ceil(height)));
  laidOutWidth_ = bounds().width();
  pageNeedsLayout_ = false;
  scale_ = 1;
  if (scalesPageToFit_ && document_->width() > width) scale_ = width / document_->width();
  const double pageWidth = std::max(width, document_->width() * scale_);
  const double pageHeight = document_->height() * scale_;
  contentView_->setFrame(Rect(0, 0, pageWidth, pageHeight));
  scrollView_->setContentSize(Size{pageWidth, pageHeight});
  contentView_->setNeedsDisplay();
}

void WebView::handleTap(Point contentPoint) {
  if (!document_) return;
  auto keep = shared_from_this();
  const Point pagePoint{contentPoint.x / scale_, contentPoint.y / scale_};
  // The innermost box wins, as for links: later boxes lie over earlier ones.
  const auto& boxes = document_->videos();
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    if (it->frame.contains(pagePoint) && it->index >= 0 &&
        it->index < static_cast<int>(videos_.size())) {
      videos_[it->index]->tap();
      return;
    }
  }
  const WebDocument::Clickable* clickable = document_->clickableAt(pagePoint);
  if (clickable == nullptr) return;
  const WebDocument::Action action = clickable->action;
  const unsigned page = page_;
  if (!action.script.empty() && scriptsEnabled_ && !pageScriptsStopped_) {
    PageScript::Budget budget(PageScript::kTimeLimitSeconds);
    const auto result = runPageScript(action.script, "a click on " + pageURL_, budget);
    if (result && *result == "false") return;
    if (page != page_) return;
  }
  if (!action.href.empty()) {
    navigateFromPage(action.href, action.submitsForm ? WebViewNavigationType::FormSubmitted
                                                     : WebViewNavigationType::LinkClicked);
  }
}

// --- Videos ---

int WebView::addPageVideo(PageVideoSpec spec) {
  const bool filesAllowed = pageIsFile() && allowsFileAccess_;
  if (!spec.poster.empty()) requestPageImage(spec.poster);
  auto video = std::make_unique<PageVideo>(std::move(spec), filesAllowed);
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  const int index = static_cast<int>(videos_.size());
  video->onChange = [weak, index] {
    if (auto self = weak.lock()) self->pageVideoChanged(index);
  };
  PageVideo* raw = video.get();
  video->onPlay = [weak, raw](PageVideo&) {
    auto self = weak.lock();
    if (!self) return;
    for (auto& other : self->videos_) {
      if (other.get() != raw) other->pause();
    }
  };
  videos_.push_back(std::move(video));
  return static_cast<int>(videos_.size()) - 1;
}

void WebView::pageVideoChanged(int index) {
  if (!contentView_) return;
  if (document_) {
    for (const auto& box : document_->videos()) {
      if (box.index != index) continue;
      const Rect& r = box.frame;
      contentView_->setNeedsDisplayInRect(
          Rect(r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_));
      return;
    }
  }
  contentView_->setNeedsDisplay();
}

Size WebView::pageVideoSize(int index) {
  if (index < 0 || index >= static_cast<int>(videos_.size()))
    return PageVideo::naturalSize(nullptr);
  return PageVideo::naturalSize(pageImage(videos_[index]->spec().poster));
}

void WebView::drawPageVideo(int index, cairo_t* cr, const Rect& box) {
  if (index < 0 || index >= static_cast<int>(videos_.size())) return;
  const PageVideo& video = *videos_[index];
  video.draw(cr, box, pageImage(video.spec().poster));
}

// As on the phone, a video plays by itself only when it makes no sound, and only while the
// page is on screen; the first such video of the page plays.
void WebView::startAutoplay() {
  if (window() == nullptr) return;
  for (auto& video : videos_) {
    if (video->spec().autoplay && video->spec().muted && !video->source().empty()) {
      if (!video->player()) video->play();
      return;
    }
  }
}

void WebView::didMoveToWindow() {
  View::didMoveToWindow();
  if (window() == nullptr) {
    for (auto& video : videos_) video->pause();
  } else {
    startAutoplay();
  }
}

std::optional<Rect> WebView::windowFrameOfVideo(size_t index) const {
  if (!document_ || !contentView_) return std::nullopt;
  for (const auto& box : document_->videos()) {
    if (box.index != static_cast<int>(index)) continue;
    const Rect shown = pageRectInWindow(box.frame).intersection(visibleWindowRect());
    if (shown.width() <= 0 || shown.height() <= 0) return std::nullopt;
    return shown;
  }
  return std::nullopt;
}

Rect WebView::visibleWindowRect() const { return convertRectTo(bounds(), nullptr); }

Rect WebView::pageRectInWindow(const Rect& r) const {
  const Rect scaled(r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_);
  return contentView_->convertRectTo(scaled, nullptr);
}

std::optional<Point> WebView::windowPointOfText(const std::string& text) const {
  if (!document_ || !contentView_) return std::nullopt;
  const Rect visible = visibleWindowRect();
  auto pointIn = [&](const Rect& pageRect) -> std::optional<Point> {
    const Rect shown = pageRectInWindow(pageRect).intersection(visible);
    if (shown.width() <= 0 || shown.height() <= 0) return std::nullopt;
    return Point{shown.x() + shown.width() / 2, shown.y() + shown.height() / 2};
  };
  for (const auto& clickable : document_->clickables()) {
    if (clickable.text == text) {
      if (auto point = pointIn(clickable.frame)) return point;
    }
  }
  for (const auto& run : document_->texts()) {
    if (run.text == text) {
      if (auto point = pointIn(run.frame)) return point;
    }
  }
  return std::nullopt;
}

void WebView::dumpProperties(Json& entry) const {
  View::dumpProperties(entry);
  Json page = Json::object();
  page["url"] = pageURL_;
  page["title"] = pageTitle();
  page["loading"] = loading_;
  Json texts = Json::array();
  Json links = Json::array();
  if (document_ && contentView_) {
    const Rect visible = visibleWindowRect();
    auto frameJson = [](const Rect& r) {
      return Json::array({r.x(), r.y(), r.width(), r.height()});
    };
    for (const auto& run : document_->texts()) {
      const Rect r = pageRectInWindow(run.frame);
      if (r.intersection(visible).width() <= 0) continue;
      texts.push_back({{"text", run.text}, {"frame", frameJson(r)}});
    }
    for (const auto& clickable : document_->clickables()) {
      const Rect r = pageRectInWindow(clickable.frame);
      if (r.intersection(visible).width() <= 0) continue;
      Json link = {{"text", clickable.text}, {"frame", frameJson(r)}};
      if (!clickable.action.href.empty()) link["href"] = clickable.action.href;
      if (!clickable.action.script.empty()) link["script"] = true;
      links.push_back(std::move(link));
    }
  }
  page["texts"] = std::move(texts);
  page["links"] = std::move(links);
  if (!videos_.empty()) {
    Json videos = Json::array();
    for (size_t i = 0; i < videos_.size(); ++i) {
      Json video = {{"state", videos_[i]->stateText()}, {"src", videos_[i]->source()}};
      if (auto frame = windowFrameOfVideo(i)) {
        video["frame"] = Json::array({frame->x(), frame->y(), frame->width(), frame->height()});
      }
      videos.push_back(std::move(video));
    }
    page["videos"] = std::move(videos);
  }
  entry["page"] = std::move(page);
}

}  // namespace kit
