#pragma once
// The page loads of one web view, without the view: which load is under way, which page is
// shown, and the history of pages. A load goes: asked (the host may refuse), started, fetched
// (the shared HTTP transport for http and https, the file for file:, the string for a page
// loaded from one), then either shown and finished or failed. Starting a load stops the one under
// way, which reports itself cancelled; an answer for a load that was stopped is dropped.
//
// A page is shown through the host; the load finishes when the host says the page is complete
// (its pictures are in), so a delegate that sizes itself to the page sees its final height.
//
// Safety rules of our own:
// - A page that did not itself come from a file never opens a file: address, and no page does
//   while file access is off; such a navigation is refused before the host is asked, and logged.
// - A page navigates by itself (its scripts as it loads, not a tap's) at most
//   kSelfNavigationsPerSecond times a second; beyond, its navigations are dropped and logged, so a
//   page that reloads itself stops. Addresses of other schemes ("ioscallback://" bridge
//   commands) load no page and are never dropped: the host is asked for every one.
// - A page longer than the page limit of BodyLimits (the transport's answer, a file or a string)
//   fails with kPageTooLargeErrorCode before any of it is parsed.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/net/HttpError.h"
#include "kit/web/URLRequest.h"
#include "kit/web/WebViewDelegate.h"

namespace kit {

class HttpTask;

// What page loads ask of the one that shows their pages (the web view).
class PageLoadsHost {
 public:
  virtual ~PageLoadsHost() = default;
  // Asked before every navigation; false: nothing is loaded.
  virtual bool pageLoadShouldStart(const URLRequest& request, WebViewNavigationType type) = 0;
  virtual void pageLoadDidStart() = 0;
  // The page of the load under way arrived as `html` from `url`: show it, then call
  // PageLoads::pageComplete() once it is complete.
  virtual void pageLoadShow(std::string_view html, const std::string& url) = 0;
  virtual void pageLoadDidFinish() = 0;
  virtual void pageLoadDidFail(const HttpError& error) = 0;
  // `reference` made absolute against the page shown; "" when it cannot be (or no page is shown).
  virtual std::string pageLoadResolve(const std::string& reference) = 0;
};

class PageLoads : public std::enable_shared_from_this<PageLoads> {
 public:
  // The error code of a file: address with no readable file behind it.
  static constexpr int kFileDoesNotExistErrorCode = -1100;
  // The error code of a page longer than the page limit.
  static constexpr int kPageTooLargeErrorCode = URLError::DataLengthExceedsMaximum;
  // Navigations a page may make by itself within any second.
  static constexpr int kSelfNavigationsPerSecond = 3;

  // Who asked for a navigation of the page: the page's own scripts (inline, as it loads), the
  // member (a tap on a link, or a script the tap ran), or the app (its evaluations).
  enum class Initiator { Page, User, App };

  // The host is held weakly and kept alive while it is called.
  static std::shared_ptr<PageLoads> create(std::weak_ptr<PageLoadsHost> host);
  explicit PageLoads(std::weak_ptr<PageLoadsHost> host);
  ~PageLoads();
  PageLoads(const PageLoads&) = delete;
  // For a host that gets its shared pointer only after it made its loads (a view).
  void setHost(std::weak_ptr<PageLoadsHost> host) { host_ = std::move(host); }
  PageLoads& operator=(const PageLoads&) = delete;

  // `html` given: the page is that string, `request` its base address.
  void load(const URLRequest& request, std::optional<std::string> html = std::nullopt);
  void reload();
  // Stops the load under way; it reports itself cancelled.
  void stop();
  void goBack();
  void goForward();
  bool canGoBack() const;
  bool canGoForward() const;

  // A navigation the page shown asked for (a link, a submit): `reference` resolved against it
  // and checked against the file rule and, for the page's own, the self-navigation limit.
  void navigateFromPage(const std::string& reference, WebViewNavigationType type,
                        Initiator initiator);
  // A script's change of `location` (the last one of a run wins, as a browser replaces a pending
  // navigation) and its location.reload().
  void scriptNavigate(const std::string& url);
  void scriptReload();
  // Starts the navigation the script run that just ended asked for, from the main loop, if the
  // page is still shown then; `initiator` is who ran the script.
  void flushScriptNavigation(Initiator initiator);
  // The page shown is complete: the load under way, if it showed that page, finishes.
  void pageComplete();

  bool isLoading() const { return loading_; }
  // The load under way has its page on screen and waits for it to be complete.
  bool isCommitted() const { return committed_; }
  // The request of the load in progress, or of the page shown.
  const URLRequest& request() const { return request_; }
  // The address of the page shown ("" before the first one).
  const std::string& pageURL() const { return pageURL_; }
  bool pageIsFile() const;
  // Counts the pages shown so far: a value kept across an asynchronous step tells whether the
  // page that started it is still the one shown.
  unsigned pageSerial() const { return page_; }

  // Off: no page opens a file: address.
  bool allowsFileAccess() const { return allowsFileAccess_; }
  void setAllowsFileAccess(bool allows) { allowsFileAccess_ = allows; }

  // The path of a file: address; nullopt when it names no local file.
  static std::optional<std::string> filePath(const std::string& url);

 private:
  struct HistoryEntry {
    std::string url;
    std::optional<std::string> html;  // a page loaded from a string is shown again from it
  };
  enum class HistoryStep { Push, Replace, MoveTo };
  struct Navigation {
    URLRequest request;
    WebViewNavigationType type = WebViewNavigationType::Other;
    std::optional<std::string> html;
    HistoryStep step = HistoryStep::Push;
    int historyIndex = -1;  // MoveTo
  };

  // Asks the host and starts the load; false when nothing was started.
  bool start(Navigation navigation);
  void fetch(const Navigation& navigation, unsigned generation);
  void commit(const Navigation& navigation, const std::string& body, const std::string& mimeType,
              const std::string& finalURL);
  void fail(const HttpError& error);
  void failTooLarge(const std::string& url, std::uintmax_t bytes);
  void cancel(bool report);
  // Whether the page may navigate by itself now to `url` (counted when it may).
  bool allowSelfNavigation(const std::string& url);

  std::weak_ptr<PageLoadsHost> host_;
  URLRequest request_;
  std::string pageURL_;
  std::vector<HistoryEntry> history_;
  int historyIndex_ = -1;
  bool loading_ = false;
  bool committed_ = false;   // the load in progress has its page on screen, not yet complete
  unsigned generation_ = 0;  // of loads: an answer for an older one is dropped
  unsigned page_ = 0;        // of pages shown
  std::shared_ptr<HttpTask> task_;
  std::optional<Navigation> scriptNavigation_;
  // Run-loop times of the page's own navigations within the last second.
  std::deque<double> selfNavigations_;
  bool allowsFileAccess_ = true;
};

}  // namespace kit
