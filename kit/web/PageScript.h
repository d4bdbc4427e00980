#pragma once
// The script engine of one page: an ES5 interpreter (duktape) with the little of the browser
// that pages here use: `window` (the global object), `document.title`, `location` (reading,
// assigning `location`, `window.location` or `location.href`, `assign`, `replace`, `reload`),
// `navigator.userAgent`, `console` and `alert` (both to the log). Nothing else reaches out: no
// files, no network, no app; a page talks to the app only by navigating.
//
// Safety rules of our own: every run draws on a Budget of seconds, which runs share (the web
// view gives one to each page load for all its inline scripts, one to each user action, and a
// short one to each evaluation the app asks for); a run that reaches the end of its budget stops
// with a RangeError "execution timeout". The engine asks the time about every thousand
// instructions and also inside built-ins that can run long on their own (property reads of
// array methods, regular expressions, string searches, allocations), so a run ends within a few
// milliseconds of its budget. The page's heap may not grow past kHeapCapBytes. Either failure is
// logged and the engine keeps working.

#include <cstddef>
#include <cstdint>
#include <functional>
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
  // The budget of a page load (all its inline scripts together) and of one user action.
  static constexpr double kTimeLimitSeconds = 1.0;
  // The budget of each evaluation the app asks for.
  static constexpr double kAppEvaluationSeconds = 0.1;
  static constexpr std::size_t kHeapCapBytes = std::size_t{32} << 20;

  // Seconds of running that the runs given it share. Spent once nothing is left, or once a run
  // was stopped by it: no run starts on a spent budget.
  class Budget {
   public:
    explicit Budget(double seconds) : remaining_(seconds) {}
    double remaining() const { return remaining_; }
    bool spent() const { return remaining_ <= 0; }

   private:
    friend class PageScript;
    double remaining_;
  };

  // How the last run ended.
  enum class Outcome { Completed, Failed, TimedOut, NotRun };

  // Monotonic seconds. Budgets are measured on this clock (tests set one of their own; an empty
  // one is the steady clock).
  using Clock = std::function<double()>;
  static void setClock(Clock clock);

  explicit PageScript(PageScriptHost& host);
  ~PageScript();
  PageScript(const PageScript&) = delete;
  PageScript& operator=(const PageScript&) = delete;

  // Runs `source` as global code on `budget`. The completion value as text ("" for undefined and
  // null), or nullopt when it threw, did not compile, ran out of time or memory, or was not run
  // because the budget was spent (the reason is logged with `origin`, e.g. "inline script 2").
  // Making text of the value is part of the run.
  std::optional<std::string> evaluate(std::string_view source, std::string_view origin,
                                      Budget& budget);
  // The same on a budget of kTimeLimitSeconds of its own.
  std::optional<std::string> evaluate(std::string_view source, std::string_view origin);

  Outcome lastOutcome() const;
  // How often a run held its budget against the clock, over the engine's life.
  std::uint64_t clockChecks() const;

  // Bytes the page's heap holds now.
  std::size_t heapBytes() const;

  struct Heap;

 private:
  std::unique_ptr<Heap> heap_;
};

}  // namespace kit
