/*
 * Shows one web page inside a scroll view: a page-load controller (loads_) fetches pages and calls
 * back through the PageLoadsHost methods, and pageLoadShow builds a WebDocument, lays it out, runs
 * its inline scripts and reports the load complete once no pictures are pending. The view is also
 * the document's PageVideoSource and the scripts' PageScriptHost. It owns the page's videos by
 * number, and PagePictures callbacks relayout or redraw as pictures arrive. Page coordinates times
 * scale_ give content-view coordinates, and taps, repaints and window frames all convert through
 * it. It must be made through create, because bindContent needs a shared pointer to itself.
 * pageSerial is read before script runs and checked after, so nothing continues on a page that a
 * script replaced.
 */
#include "kit/web/WebView.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "kit/web/WebContentView.h"

namespace kit {

// The scroll view fills the web view and follows its size.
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

// Clearing here destroys the videos before any member's destructor runs.
WebView::~WebView() { videos_.clear(); }

std::shared_ptr<WebView> WebView::create(const Rect& frame) {
  auto view = std::make_shared<WebView>(frame);
  view->bindContent();
  return view;
}

void WebView::bindContent() {
  if (bound_) return;
  // Set before the work below, so a second call does nothing.
  bound_ = true;
  auto self = shared_from_this();
  // Private base: the aliasing constructor converts where weak_ptr's own conversion cannot.
  loads_->setHost(std::shared_ptr<PageLoadsHost>(self, static_cast<PageLoadsHost*>(this)));
  addSubview(scrollView_);
  contentView_ = WebContentView::create(std::static_pointer_cast<WebView>(shared_from_this()));
  // Zero height until layoutPage gives it the page's size.
  contentView_->setFrame(Rect(0, 0, bounds().width(), 0));
  scrollView_->addSubview(contentView_);
}

// --- Loading ---

void WebView::loadRequest(const URLRequest& request) {
  bindContent();
  loads_->load(request);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  bindContent();
  // HTML given without a base is shown as about:blank.
  loads_->load(URLRequest{baseURL.empty() ? std::string("about:blank") : baseURL}, html);
}

void WebView::reload() {
  bindContent();
  loads_->reload();
}

void WebView::goBack() { loads_->goBack(); }

void WebView::goForward() { loads_->goForward(); }

bool WebView::canGoBack() const { return loads_->canGoBack(); }

bool WebView::canGoForward() const { return loads_->canGoForward(); }

void WebView::stopLoading() { loads_->stop(); }

std::string WebView::URL() const { return loads_->pageURL(); }

std::string WebView::pageTitle() const { return document_ ? document_->title() : std::string(); }

bool WebView::pageLoadShouldStart(const URLRequest& request, WebViewNavigationType type) {
  auto delegate = delegate_.lock();
  // With no delegate, every load is allowed.
  return !delegate || delegate->shouldStartLoadWithRequest(*this, request, type);
}

void WebView::pageLoadDidStart() {
  if (auto delegate = delegate_.lock()) delegate->didStartLoad(*this);
}

void WebView::pageLoadDidFinish() {
  if (auto delegate = delegate_.lock()) delegate->didFinishLoad(*this);
}

void WebView::pageLoadDidFail(const HttpError& error) {
  if (auto delegate = delegate_.lock()) delegate->didFailLoadWithError(*this, error);
}

std::string WebView::pageLoadResolve(const std::string& reference) {
  // Before any page exists there is no base, so every reference resolves to "".
  return document_ ? document_->resolve(reference) : std::string();
}

void WebView::pageLoadShow(std::string_view html, const std::string& url) {
  // Keeps this view alive while delegate callbacks and scripts run, even if they drop the last
  // outside reference.
  auto keep = shared_from_this();
  script_.reset();
  // One budget is shared by all of the page's inline scripts; once it is spent, the rest are
  // skipped.
  loadBudget_ = PageScript::Budget(PageScript::kTimeLimitSeconds);
  pageScriptsStopped_ = false;
  document_.reset();
  // The page that goes takes its videos with it.
  videos_.clear();
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  // The callbacks hold only a weak pointer, so the pictures never keep the view alive. After the
  // view is gone they return an empty rect or do nothing.
  pictures_ = PagePictures::create(
      pageIsFile() && allowsFileAccess(),
      [weak] {
        auto self = weak.lock();
        return self ? self->visiblePageRect() : Rect();
      },
      [weak](const std::string&, bool newSize) {
        if (auto self = weak.lock()) self->pictureArrived(newSize);
      });
  // pictureArrived skips its layout while this flag is set; pictures that arrive during
  // construction are laid out by the layoutPage below.
  buildingPage_ = true;
  document_ = std::make_unique<WebDocument>(html, url, pictures_.get(),
                                            static_cast<PageVideoSource*>(this));
  buildingPage_ = false;
  if (document_->wasFlattened()) {
    log::warning("Web view: the page nests too deeply; what lies deeper is shown as plain text");
  }

  layoutPage();
  scrollView_->setContentOffset(Point{0, 0});
  if (scriptsEnabled_) {
    const unsigned page = pageSerial();
    // A copy, so the loop does not depend on document_, which a script's navigation could replace.
    const std::vector<std::string> scripts = document_->scripts();
    // Stops early if a script moved to another page (the serial changed) or used up the budget.
    for (size_t i = 0; i < scripts.size() && page == pageSerial() && !pageScriptsStopped_; ++i) {
      runPageScript(scripts[i], "inline script " + std::to_string(i + 1) + " of " + url,
                    loadBudget_, PageLoads::Initiator::Page);
    }
    // Another page has taken over, so this page's painting, autoplay and completion are skipped.
    if (page != pageSerial()) return;
  }
  contentView_->setNeedsDisplay();
  startAutoplay();
  finishIfReady();
}

void WebView::finishIfReady() {
  // Completion waits for the last pending picture; pictureArrived calls here again as each one
  // lands.
  if (pictures_ && pictures_->hasPending()) return;
  if (pageNeedsLayout_) layoutPage();
  loads_->pageComplete();
}

bool WebView::pageIsFile() const { return loads_->pageIsFile(); }

// --- Scripts ---

PageScript& WebView::script() {
  // Made on first use; pageLoadShow resets it, so each page starts with a new script context.
  if (!script_) script_ = std::make_unique<PageScript>(static_cast<PageScriptHost&>(*this));
  return *script_;
}

std::optional<std::string> WebView::runPageScript(const std::string& source,
                                                  const std::string& origin,
                                                  PageScript::Budget& budget,
                                                  PageLoads::Initiator initiator) {
  // Once any script has spent its budget, every page script is refused until the next
  // pageLoadShow.
  if (pageScriptsStopped_) return std::nullopt;
  auto result = script().evaluate(source, origin, budget);
  if (budget.spent()) {
    pageScriptsStopped_ = true;
    log::warning(
        "Web view: the page used up its script time; its scripts stay off until it loads again");
  }
  // A navigation the script asked for takes effect only here, after evaluation has returned, and
  // is credited to the initiator.
  loads_->flushScriptNavigation(initiator);
  return result;
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& source) {
  // App evaluation has its own budget and is not stopped by pageScriptsStopped_. A failed
  // evaluation returns "".
  PageScript::Budget budget(PageScript::kAppEvaluationSeconds);
  auto result = script().evaluate(source, "evaluation", budget);
  loads_->flushScriptNavigation(PageLoads::Initiator::App);
  return result.value_or(std::string());
}

std::string WebView::scriptPageTitle() { return pageTitle(); }

void WebView::scriptSetPageTitle(const std::string& title) {
  if (document_) document_->setTitle(title);
}

std::string WebView::scriptPageURL() {
  const std::string& url = loads_->pageURL();
  // Scripts always see an address, about:blank when no page has one.
  return url.empty() ? std::string("about:blank") : url;
}

void WebView::scriptNavigate(const std::string& url) { loads_->scriptNavigate(url); }

void WebView::scriptReload() { loads_->scriptReload(); }

std::string WebView::scriptUserAgent() {
  return UserDefaults::standard().stringForKey("UserAgent");
}

// --- Pictures ---

void WebView::pictureArrived(bool newSize) {
  // A picture from the memory cache arrives while the page is being built; its layout follows.
  if (buildingPage_) return;
  if (newSize) {
    // The picture's size may move everything below it: laid out once a frame while more are
    // coming, at once with the last.
    pageNeedsLayout_ = true;
    // While more pictures are pending, the layout waits for layoutSubviews; the last picture lays
    // the page out at once.
    if (pictures_->hasPending()) {
      setNeedsLayout();
    } else {
      layoutPage();
    }
  } else if (contentView_) {
    contentView_->setNeedsDisplay();  // a picture that was let go is back
  }
  finishIfReady();
}

size_t WebView::pagePictureBytes() const { return pictures_ ? pictures_->decodedBytes() : 0; }

Rect WebView::visiblePageRect() const {
  if (!contentView_) return {};
  // Without a window, the scroll view's visible bounds count as shown. In a window, only the part
  // of this view that lies inside the window counts.
  Rect shown = scrollView_->convertRectTo(scrollView_->bounds(), contentView_.get());
  if (const Window* shownIn = window()) {
    const Rect inWindow = convertRectTo(bounds(), nullptr).intersection(shownIn->bounds());
    shown = contentView_->convertRectFrom(inWindow, nullptr);
  }
  // Divides by scale_ to get page coordinates: at scale 0.5, a shown content rect of 0,100,375,667
  // is page rect 0,200,750,1334.
  return Rect(shown.x() / scale_, shown.y() / scale_, shown.width() / scale_,
              shown.height() / scale_);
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
  // Lays out again whenever the width changes, since text wraps by width; a height change alone
  // does not.
  if (document_ && (pageNeedsLayout_ || bounds().width() != laidOutWidth_)) layoutPage();
}

void WebView::layoutPage() {
  if (!document_ || !contentView_) return;
  double width = bounds().width();
  // A view not sized yet lays the page out at the screen's size.
  if (width <= 0) width = Screen::main().bounds().width();
  const double height =
      bounds().height() > 0 ? bounds().height() : Screen::main().bounds().height();
  document_->layout(static_cast<int>(std::floor(width)), static_cast<int>(std::ceil(height)));
  // The bounds width, not the fallback width, is stored, so the first real width from
  // layoutSubviews sets off a new layout.
  laidOutWidth_ = bounds().width();
  pageNeedsLayout_ = false;
  scale_ = 1;
  // A 980-wide page in a 375-wide view gets scale 375/980, about 0.38. Pages no wider than the
  // view stay at scale 1.
  if (scalesPageToFit_ && document_->width() > width) scale_ = width / document_->width();
  // The content is never narrower than the view.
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
  // Walks the boxes from last to first, so the video painted on top gets the tap.
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    if (it->frame.contains(pagePoint) && it->index >= 0 &&
        it->index < static_cast<int>(videos_.size())) {
      videos_[it->index]->tap();
      return;
    }
  }
  const WebDocument::Clickable* clickable = document_->clickableAt(pagePoint);
  if (clickable == nullptr) return;
  // A copy: the script below can replace the document, and clickable points into it.
  const WebDocument::Action action = clickable->action;
  const unsigned page = pageSerial();
  if (!action.script.empty() && scriptsEnabled_ && !pageScriptsStopped_) {
    PageScript::Budget budget(PageScript::kTimeLimitSeconds);
    const auto result = runPageScript(action.script, "a click on " + loads_->pageURL(), budget,
                                      PageLoads::Initiator::User);
    // An onclick that returns false cancels the link or submit, as in a browser.
    if (result && *result == "false") return;
    // The script already went elsewhere, so the link must not override that navigation.
    if (page != pageSerial()) return;
  }
  if (!action.href.empty()) {
    loads_->navigateFromPage(action.href,
                             action.submitsForm ? WebViewNavigationType::FormSubmitted
                                                : WebViewNavigationType::LinkClicked,
                             PageLoads::Initiator::User);
  }
}

// --- Videos ---

int WebView::addPageVideo(PageVideoSpec spec) {
  const bool filesAllowed = pageIsFile() && allowsFileAccess();
  // The poster is fetched as the video is declared, so its size can be known by layout.
  if (!spec.poster.empty() && pictures_) pictures_->requestPageImage(spec.poster);
  auto video = std::make_unique<PageVideo>(std::move(spec), filesAllowed);
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  // The number is the video's place in videos_, which is also the value returned below.
  const int index = static_cast<int>(videos_.size());
  video->onChange = [weak, index] {
    if (auto self = weak.lock()) self->pageVideoChanged(index);
  };
  PageVideo* raw = video.get();
  // Starting any video pauses every other video on the page, so only one plays at a time.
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
      // Repaints only that video's box, scaled into content coordinates; the whole page is
      // repainted when no box has that number.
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
  // The size comes from the poster once it has loaded; before that, naturalSize gets null.
  return PageVideo::naturalSize(pictures_ ? pictures_->pageImage(videos_[index]->spec().poster)
                                          : nullptr);
}

void WebView::drawPageVideo(int index, cairo_t* cr, const Rect& box) {
  if (index < 0 || index >= static_cast<int>(videos_.size())) return;
  const PageVideo& video = *videos_[index];
  video.draw(cr, box, pictures_ ? pictures_->pageImageToDraw(video.spec().poster, box) : nullptr);
}

// As on the phone, a video plays by itself only when it makes no sound, and only while the
// page is on screen; the first such video of the page plays.
void WebView::startAutoplay() {
  if (window() == nullptr) return;
  for (auto& video : videos_) {
    // Only the first video that is autoplay and muted and has a source counts. A video that
    // already has a player is left as it is, and the search stops there either way.
    if (video->spec().autoplay && video->spec().muted && !video->source().empty()) {
      if (!video->player()) video->play();
      return;
    }
  }
}

void WebView::didMoveToWindow() {
  View::didMoveToWindow();
  if (window() == nullptr) {
    // Leaving the window pauses every video; coming back starts only the autoplay one again.
    for (auto& video : videos_) video->pause();
  } else {
    startAutoplay();
  }
}

std::optional<Rect> WebView::windowFrameOfVideo(size_t index) const {
  if (!document_ || !contentView_) return std::nullopt;
  for (const auto& box : document_->videos()) {
    if (box.index != static_cast<int>(index)) continue;
    // The part of the box visible in the window, in window coordinates; none when it is scrolled
    // out of view.
    const Rect shown = pageRectInWindow(box.frame).intersection(visibleWindowRect());
    if (shown.width() <= 0 || shown.height() <= 0) return std::nullopt;
    return shown;
  }
  return std::nullopt;
}

Rect WebView::visibleWindowRect() const { return convertRectTo(bounds(), nullptr); }

Rect WebView::pageRectInWindow(const Rect& r) const {
  const Rect scaled(r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_);
  // Scales page coordinates to content coordinates, then converts them through the scroll offset
  // to the window.
  return contentView_->convertRectTo(scaled, nullptr);
}

std::optional<Point> WebView::windowPointOfText(const std::string& text) const {
  if (!document_ || !contentView_) return std::nullopt;
  const Rect visible = visibleWindowRect();
  auto pointIn = [&](const Rect& pageRect) -> std::optional<Point> {
    const Rect shown = pageRectInWindow(pageRect).intersection(visible);
    if (shown.width() <= 0 || shown.height() <= 0) return std::nullopt;
    // The middle of the visible part, so a point taken there lands on the element even when it is
    // partly scrolled away.
    return Point{shown.x() + shown.width() / 2, shown.y() + shown.height() / 2};
  };
  // Clickable elements are searched before plain text, and only an exact match of the whole text
  // counts.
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
  page["url"] = loads_->pageURL();
  page["title"] = pageTitle();
  page["loading"] = isLoading();
  Json texts = Json::array();
  Json links = Json::array();
  if (document_ && contentView_) {
    const Rect visible = visibleWindowRect();
    auto frameJson = [](const Rect& r) {
      return Json::array({r.x(), r.y(), r.width(), r.height()});
    };
    for (const auto& run : document_->texts()) {
      const Rect r = pageRectInWindow(run.frame);
      // Lists only what at least partly overlaps the visible area.
      if (r.intersection(visible).width() <= 0) continue;
      texts.push_back({{"text", run.text}, {"frame", frameJson(r)}});
    }
    for (const auto& clickable : document_->clickables()) {
      const Rect r = pageRectInWindow(clickable.frame);
      if (r.intersection(visible).width() <= 0) continue;
      Json link = {{"text", clickable.text}, {"frame", frameJson(r)}};
      if (!clickable.action.href.empty()) link["href"] = clickable.action.href;
      // Only the presence of an onclick is recorded, not its source.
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
