#pragma once
// The script engine of one page: an ES5 interpreter (duktape) with the little of the browser
// that pages here use: `window` (the global object), `document.title`, `location` (reading,
// assigning `location`, `window.location` or `location.href`, `assign`, `replace`, `reload`),
// `navigator.userAgent`, `console` and `alert` (both to the log). Nothing else reaches out: no
// files, no network, no app; a page talks to the app only by navigating.
//
// Safety rules of our own: each run (an inline script, an onclick handler, an evaluation by the
// app) stops with an error after kTimeLimitSeconds, and the page's heap may not grow past
// kHeapCapBytes; either failure is logged and the page keeps working.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// What the engine asks of the page that owns it. Calls come on the main thread, during a run.
class PageScriptHost {
 public:
  virtual ~PageScriptHost() = default;
  virtual std::string scriptPageTitle() = 0;
  virtual void scriptSetPageTitle(const std::string& title) = 0;
  virtual std::string scriptPageURL() = 0;
  // The page asked to go to `url` (as written: the host resolves it).
  virtual void scriptNavigate(const std::string& url) = 0;
  virtual void scriptReload() = 0;
  virtual std::string scriptUserAgent() = 0;
};

class PageScript {
 public:
  static constexpr double kTimeLimitSeconds = 1.0;
  static constexpr std::size_t kHeapCapBytes = std::size_t{32} << 20;

  explicit PageScript(PageScriptHost& host);
  ~PageScript();
  PageScript(const PageScript&) = delete;
  PageScript& operator=(const PageScript&) = delete;

  // Runs `source` as global code. The completion value as text ("" for undefined and null), or
  // nullopt when it threw, did not compile, ran out of time or memory (the reason is logged with
  // `origin`, e.g. "inline script 2" or "onclick").
  std::optional<std::string> evaluate(std::string_view source, std::string_view origin);

  // Bytes the page's heap holds now.
  std::size_t heapBytes() const;

  struct Heap;

 private:
  void startClock();
  std::unique_ptr<Heap> heap_;
};

}  // namespace kit
