/*
 * Runs a web view's page loads, history and page-made navigations for a host it holds only weakly.
 * start asks the host, cancels any running load, bumps generation_ and calls fetch, which reads
 * strings, about: and file: addresses on the main loop or hands http(s) to HttpTransport; each
 * completion checks generation_, so a stale one does nothing. commit wraps pictures and plain text
 * in HTML, updates the history and hands the page to the host; pageComplete or fail ends the load.
 * Script navigations wait in scriptNavigation_ until flushScriptNavigation runs them on the main
 * loop, for the same page only.
 */
#include "kit/web/PageLoads.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/BodyLimits.h"
#include "kit/net/HttpTransport.h"
#include "kit/net/URLComponents.h"

namespace kit {

namespace {

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// Schemes whose addresses are pages to load here; any other is another app's address.
bool loadsPage(const std::string& scheme) {
  return isWebScheme(scheme) || scheme == "file" || scheme == "about";
}

// Cuts at the first '#': "p.html#x" gives "p.html"; a URL without one comes back unchanged.
std::string withoutFragment(const std::string& url) {
  const size_t hash = url.find('#');
  return hash == std::string::npos ? url : url.substr(0, hash);
}

}  // namespace

std::optional<std::string> PageLoads::filePath(const std::string& url) {
  if (!hasPrefix(url, "file:")) return std::nullopt;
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

// Must be owned by a shared_ptr: start, commit and fail call shared_from_this, which throws
// bad_weak_ptr otherwise.
std::shared_ptr<PageLoads> PageLoads::create(std::weak_ptr<PageLoadsHost> host) {
  return std::make_shared<PageLoads>(std::move(host));
}

PageLoads::PageLoads(std::weak_ptr<PageLoadsHost> host) : host_(std::move(host)) {}

// Stops an HTTP fetch still running; its completion holds only a weak pointer, so it cannot reach
// this object afterwards.
PageLoads::~PageLoads() {
  if (task_) task_->cancel();
}

// Takes Navigation's default type and history step; a given `html` is shown instead of fetching
// the URL.
void PageLoads::load(const URLRequest& request, std::optional<std::string> html) {
  Navigation navigation;
  navigation.request = request;
  navigation.html = std::move(html);
  start(std::move(navigation));
}

// Replace overwrites the current history entry rather than adding one. Reloading a string page
// shows its stored html again; with no history, the last request (a load that never committed) is
// repeated.
void PageLoads::reload() {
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
  start(std::move(navigation));
}

// historyIndex_ moves only when the load commits, so a back load that fails leaves the history
// where it was.
void PageLoads::goBack() {
  if (!canGoBack()) return;
  const HistoryEntry& entry = history_[historyIndex_ - 1];
  start({URLRequest{entry.url}, WebViewNavigationType::BackForward, entry.html, HistoryStep::MoveTo,
         historyIndex_ - 1});
}

void PageLoads::goForward() {
  if (!canGoForward()) return;
  const HistoryEntry& entry = history_[historyIndex_ + 1];
  start({URLRequest{entry.url}, WebViewNavigationType::BackForward, entry.html, HistoryStep::MoveTo,
         historyIndex_ + 1});
}

bool PageLoads::canGoBack() const { return historyIndex_ > 0; }

// historyIndex_ is -1 before the first commit, which makes both answers false.
bool PageLoads::canGoForward() const {
  return historyIndex_ >= 0 && historyIndex_ + 1 < static_cast<int>(history_.size());
}

void PageLoads::stop() { cancel(true); }

bool PageLoads::pageIsFile() const { return URLComponents::schemeOf(pageURL_) == "file"; }

// Bumping generation_ makes every pending local-load closure and HTTP completion drop its result.
// task_ is already empty when the old task's cancel runs.
void PageLoads::cancel(bool report) {
  if (!loading_) return;
  ++generation_;
  if (task_) {
    auto task = std::move(task_);
    task->cancel();
  }
  loading_ = false;
  committed_ = false;
  // fail with Cancelled leaves loading_ and generation_ alone, since they were set just above.
  if (report) {
    fail(HttpError{URLError::Cancelled, request_.url, "The page load was stopped"});
  }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): callers hand their navigation over
bool PageLoads::start(Navigation navigation) {
  // Gives up, returning false, once the host is gone.
  auto host = host_.lock();
  if (!host) return false;
  // Keeps this object alive while host callbacks run, even if one of them drops the owner's last
  // reference.
  auto keep = shared_from_this();
  const std::string scheme = URLComponents::schemeOf(navigation.request.url);
  // The host may veto any address, its own bridge schemes included, before the scheme test below.
  if (!host->pageLoadShouldStart(navigation.request, navigation.type)) return false;
  if (!navigation.html && !loadsPage(scheme)) {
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
  // Reports a running load as cancelled before the new one begins; a no-op when idle.
  cancel(true);
  const unsigned generation = ++generation_;
  loading_ = true;
  committed_ = false;
  request_ = navigation.request;
  host->pageLoadDidStart();
  // pageLoadDidStart may stop this load or start another, clearing loading_ or moving generation_;
  // then nothing is fetched, though the start still counts.
  if (!loading_ || generation != generation_) return true;  // the host started another
  fetch(navigation, generation);
  return true;
}

void PageLoads::fetch(const Navigation& navigation, unsigned generation) {
  std::weak_ptr<PageLoads> weak = weak_from_this();
  const std::string url = navigation.request.url;
  const std::string scheme = URLComponents::schemeOf(url);
  if (navigation.html || scheme == "about" || scheme == "file") {
    // Local pages arrive from the main loop too, so every load reports in the same order.
    dispatch::main().async([weak, navigation, generation, url, scheme] {
      auto self = weak.lock();
      // A cancel or newer start between queueing and running has bumped generation_, so this load
      // is dropped.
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
      // Any about: address shows an empty page.
      if (scheme == "about") {
        self->commit(navigation, "", "text/html", url);
        return;
      }
      const auto path = filePath(url);
      std::error_code sizeError;
      // Without a path the size is 0; if file_size fails, sizeError skips the size check and the
      // read below decides.
      const auto size = path ? std::filesystem::file_size(*path, sizeError) : 0;
      if (path && !sizeError && size > limit) {
        self->failTooLarge(url, size);
        return;
      }
      std::ifstream in;
      if (path) in.open(*path, std::ios::binary);
      std::ostringstream body;
      if (in) body << in.rdbuf();
      // Fails when the URL is no local path, the file did not open, or the read went bad.
      if (!path || !in || in.bad()) {
        self->fail(HttpError{kFileDoesNotExistErrorCode, url, "The file does not exist"});
        return;
      }
      // Only a URL ending in ".txt" is plain text; every other file is taken as HTML.
      const std::string mime = hasSuffix(url, ".txt") ? "text/plain" : "text/html";
      self->commit(navigation, body.str(), mime, url);
    });
    return;
  }
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  // A longer body fails with DataLengthExceedsMaximum, turned into kPageTooLargeErrorCode below.
  request.maximumBodyBytes = BodyLimits::webPageBytes();
  const std::string userAgent = UserDefaults::standard().stringForKey("UserAgent");
  if (!userAgent.empty()) request.setHeader("User-Agent", userAgent);
  // Kept in task_ so cancel and the destructor can stop it.
  task_ = HttpTransport::shared()->start(
      std::move(request), {}, [weak, navigation, generation, url](const TransportResult& result) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        self->task_.reset();
        if (result.error) {
          HttpError error = *result.error;
          // Errors without a failing URL get the requested one.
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
        // The response's own URL, when it has one, becomes the page's address.
        self->commit(navigation, response.body, response.mimeType(),
                     response.url.empty() ? url : response.url);
      });
}

void PageLoads::commit(const Navigation& navigation, const std::string& body,
                       const std::string& mimeType, const std::string& finalURL) {
  auto host = host_.lock();
  if (!host) return;
  auto keep = shared_from_this();
  // A page is parsed from the body as it came; only a picture or plain text is wrapped.
  std::string wrapped;
  std::string_view html = body;
  // A picture's bytes are not used here; the page refers to the picture by its address.
  if (hasPrefix(mimeType, "image/")) {
    wrapped =
        "<html><body style=\"margin:0\"><img src=\"" + escapeHtml(finalURL) + "\"></body></html>";
    html = wrapped;
  } else if (mimeType == "text/plain") {
    // Escaping makes the text's markup characters show literally.
    wrapped = "<html><body><pre>" + escapeHtml(body) + "</pre></body></html>";
    html = wrapped;
  }
  // A new page_ makes flushScriptNavigation drop navigations queued by the previous page, and the
  // reset drops one not yet flushed.
  ++page_;
  scriptNavigation_.reset();
  pageURL_ = finalURL;
  committed_ = true;

  // The stored html lets back, forward and reload show a string page again without fetching.
  HistoryEntry entry{finalURL, navigation.html};
  switch (navigation.step) {
    // Forward entries go: history [A,B,C] at index 0, then D, gives [A,D] at index 1.
    case HistoryStep::Push:
      if (historyIndex_ + 1 < static_cast<int>(history_.size())) history_.resize(historyIndex_ + 1);
      history_.push_back(std::move(entry));
      historyIndex_ = static_cast<int>(history_.size()) - 1;
      break;
    // With no history yet, the entry becomes the first.
    case HistoryStep::Replace:
      if (historyIndex_ >= 0) {
        history_[historyIndex_] = std::move(entry);
      } else {
        history_.push_back(std::move(entry));
        historyIndex_ = 0;
      }
      break;
    case HistoryStep::MoveTo:
      // Keeps the target index within the current history: index 5 with 3 entries becomes 2.
      historyIndex_ = std::clamp(navigation.historyIndex, 0, static_cast<int>(history_.size()) - 1);
      break;
  }
  // The host is called after every state change, so it already sees the new pageURL_ and history.
  host->pageLoadShow(html, finalURL);
}

void PageLoads::pageComplete() {
  // Ends a load once, and only after commit; the flags are cleared before the host is told, so a
  // reentrant call does nothing.
  if (!loading_ || !committed_) return;
  auto host = host_.lock();
  if (!host) return;
  loading_ = false;
  committed_ = false;
  host->pageLoadDidFinish();
}

void PageLoads::failTooLarge(const std::string& url, std::uintmax_t bytes) {
  log::warning("Web view: the page of " + std::to_string(bytes) + " bytes is longer than " +
               std::to_string(BodyLimits::webPageBytes()) + "; not shown");
  fail(HttpError{kPageTooLargeErrorCode, url, "The page is longer than the page limit"});
}

void PageLoads::fail(const HttpError& error) {
  auto host = host_.lock();
  auto keep = shared_from_this();
  // Any error but Cancelled ends the load here and bumps generation_ so late completions are
  // ignored; a cancel has already done both.
  if (error.code != URLError::Cancelled) {
    loading_ = false;
    committed_ = false;
    ++generation_;
  }
  log::info("Web view: load failed (" + std::to_string(error.code) + ")");
  if (host) host->pageLoadDidFail(error);
}

void PageLoads::navigateFromPage(const std::string& reference, WebViewNavigationType type,
                                 Initiator initiator) {
  auto host = host_.lock();
  if (!host) return;
  // The host resolves the reference against the page; an empty result means nothing to load.
  const std::string url = host->pageLoadResolve(reference);
  if (url.empty()) return;
  // A local file is reached only from a local page, and only while allowsFileAccess_ is set.
  if (URLComponents::schemeOf(url) == "file" && (!pageIsFile() || !allowsFileAccess_)) {
    log::warning("Web view: refused a page's navigation to a local file (from " +
                 URLComponents::schemeOf(pageURL_) + " page)");
    return;
  }
  if (initiator == Initiator::Page && !allowSelfNavigation(url)) return;
  Navigation navigation;
  navigation.request = URLRequest{url};
  navigation.type = type;
  start(std::move(navigation));
}

// Keeps the times of allowed page-made loads within the last second. Were the limit 3, with loads
// at 0.0, 0.4 and 0.9, one at 1.2 passes because 0.0 is pruned; one at 1.0 would be dropped, and
// dropped loads are not recorded.
bool PageLoads::allowSelfNavigation(const std::string& url) {
  // A bridge command loads nothing and is the app's to answer: never counted, never dropped.
  if (!loadsPage(URLComponents::schemeOf(url))) return true;
  const double now = RunLoop::main().now();
  while (!selfNavigations_.empty() && now - selfNavigations_.front() >= 1.0) {
    selfNavigations_.pop_front();
  }
  if (static_cast<int>(selfNavigations_.size()) >= kSelfNavigationsPerSecond) {
    log::warning("Web view: dropped a navigation the page made by itself; more than " +
                 std::to_string(kSelfNavigationsPerSecond) + " a second");
    return false;
  }
  selfNavigations_.push_back(now);
  return true;
}

// Only queued: a later call before the flush replaces it.
void PageLoads::scriptNavigate(const std::string& url) {
  Navigation navigation;
  navigation.request = URLRequest{url};
  navigation.type = WebViewNavigationType::Other;
  scriptNavigation_ = std::move(navigation);
}

void PageLoads::scriptReload() {
  Navigation navigation;
  navigation.type = WebViewNavigationType::Reload;
  scriptNavigation_ = std::move(navigation);
}

// Runs on the main loop after the current work, and only if the same page is still shown.
void PageLoads::flushScriptNavigation(Initiator initiator) {
  if (!scriptNavigation_) return;
  Navigation navigation = std::move(*scriptNavigation_);
  scriptNavigation_.reset();
  std::weak_ptr<PageLoads> weak = weak_from_this();
  const unsigned page = page_;
  dispatch::main().async([weak, navigation, page, initiator] {
    auto self = weak.lock();
    if (!self || page != self->page_) return;
    if (navigation.type == WebViewNavigationType::Reload) {
      // A script reload carries no URL, so the page's own address is counted against the limit.
      if (initiator == Initiator::Page && !self->allowSelfNavigation(self->pageURL_)) return;
      self->reload();
    } else {
      self->navigateFromPage(navigation.request.url, navigation.type, initiator);
    }
  });
}

}  // namespace kit
