#include "kit/web/PageScript.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "duktape.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/SharedState.h"

namespace kit {

namespace {

// Work (about one unit per byte handled or cheap step) between two looks at the clock from inside
// built-ins and the allocator; a few hundred microseconds at most.
constexpr unsigned long kWorkPerCheck = 1UL << 16;

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

PageScript::Clock& clockSlot() {
  static PageScript::Clock clock;
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("PageScript clock", [] { clockSlot() = nullptr; });
  return clock;
}

double now() {
  const PageScript::Clock& clock = clockSlot();
  return clock ? clock() : steadySeconds();
}

}  // namespace

struct PageScript::Heap {
  PageScriptHost* host = nullptr;
  duk_context* ctx = nullptr;
  std::size_t used = 0;
  // The run in progress: its deadline on the budget clock; once `expired` is set it stays set
  // until the run has unwound, so no catch or finally of the page's runs on past it.
  bool timing = false;
  bool expired = false;
  double deadline = 0;
  unsigned long work = 0;
  std::uint64_t checks = 0;
  Outcome outcome = Outcome::NotRun;
  // Text handed back to the interpreter from the host; kept here, not on the stack of a native
  // function, because an interpreter error unwinds with longjmp and would skip a destructor.
  std::string scratch;

  void begin(double until) {
    timing = true;
    expired = false;
    deadline = until;
    work = 0;
  }
  bool checkClock() {
    ++checks;
    work = 0;
    if (now() > deadline) expired = true;
    return expired;
  }
};

}  // namespace kit

// Asked by the interpreter on every interrupt (about every thousand instructions).
extern "C" int mirthly_duk_timed_out(void* udata) {
  auto* heap = static_cast<kit::PageScript::Heap*>(udata);
  if (heap == nullptr || !heap->timing) return 0;
  return heap->expired || heap->checkClock() ? 1 : 0;
}

// Asked from inside built-ins with the work they did since.
extern "C" int mirthly_duk_poll(void* udata, unsigned long work) {
  auto* heap = static_cast<kit::PageScript::Heap*>(udata);
  if (heap == nullptr || !heap->timing) return 0;
  if (heap->expired) return 1;
  heap->work += work;
  if (heap->work < kit::kWorkPerCheck) return 0;
  return heap->checkClock() ? 1 : 0;
}

namespace kit {

namespace {

// Every block carries its size in front, so the heap can be counted and capped.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* heapAlloc(void* udata, duk_size_t size) {
  auto* heap = static_cast<PageScript::Heap*>(udata);
  if (size == 0) return nullptr;
  if (heap->used + size > PageScript::kHeapCapBytes) return nullptr;
  // A run past its budget gets no more memory: building a long string or array ends there, as
  // it does at the heap cap.
  if (mirthly_duk_poll(udata, size + kHeader) != 0) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  heap->used += size;
  return block + kHeader;
}

void heapFree(void* udata, void* ptr) {
  if (ptr == nullptr) return;
  auto* heap = static_cast<PageScript::Heap*>(udata);
  unsigned char* block = static_cast<unsigned char*>(ptr) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  heap->used -= size;
  std::free(block);
}

void* heapRealloc(void* udata, void* ptr, duk_size_t size) {
  if (ptr == nullptr) return heapAlloc(udata, size);
  if (size == 0) {
    heapFree(udata, ptr);
    return nullptr;
  }
  auto* heap = static_cast<PageScript::Heap*>(udata);
  unsigned char* block = static_cast<unsigned char*>(ptr) - kHeader;
  std::size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  if (size > old && heap->used + (size - old) > PageScript::kHeapCapBytes) return nullptr;
  if (size > old && mirthly_duk_poll(udata, size - old) != 0) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  heap->used = heap->used - old + size;
  return grown + kHeader;
}

void fatal(void* /*udata*/, const char* message) {
  // Only an error outside every protected call gets here, and all our calls are protected.
  log::error(std::string("Page script engine failed: ") + (message ? message : "(no message)"));
  std::abort();
}

PageScript::Heap* heapOf(duk_context* ctx) {
  duk_memory_functions funcs;
  duk_get_memory_functions(ctx, &funcs);
  return static_cast<PageScript::Heap*>(funcs.udata);
}

// Native functions. No C++ object with a destructor may be alive when the interpreter can
// throw (duk_push_*, duk_require_*), so host calls finish before anything is pushed.

duk_ret_t nativeTitleGet(duk_context* ctx) {
  PageScript::Heap* heap = heapOf(ctx);
  heap->scratch = heap->host->scriptPageTitle();
  duk_push_lstring(ctx, heap->scratch.data(), heap->scratch.size());
  return 1;
}

duk_ret_t nativeTitleSet(duk_context* ctx) {
  PageScript::Heap* heap = heapOf(ctx);
  duk_size_t length = 0;
  const char* text = duk_safe_to_lstring(ctx, 0, &length);
  heap->host->scriptSetPageTitle(std::string(text, length));
  return 0;
}

duk_ret_t nativeHref(duk_context* ctx) {
  PageScript::Heap* heap = heapOf(ctx);
  heap->scratch = heap->host->scriptPageURL();
  duk_push_lstring(ctx, heap->scratch.data(), heap->scratch.size());
  return 1;
}

duk_ret_t nativeNavigate(duk_context* ctx) {
  PageScript::Heap* heap = heapOf(ctx);
  duk_size_t length = 0;
  const char* url = duk_safe_to_lstring(ctx, 0, &length);
  heap->host->scriptNavigate(std::string(url, length));
  return 0;
}

duk_ret_t nativeReload(duk_context* ctx) {
  heapOf(ctx)->host->scriptReload();
  return 0;
}

duk_ret_t nativeUserAgent(duk_context* ctx) {
  PageScript::Heap* heap = heapOf(ctx);
  heap->scratch = heap->host->scriptUserAgent();
  duk_push_lstring(ctx, heap->scratch.data(), heap->scratch.size());
  return 1;
}

duk_ret_t nativeLog(duk_context* ctx) {
  duk_size_t length = 0;
  const char* text = duk_safe_to_lstring(ctx, 0, &length);
  log::debug("Page: " + std::string(text, length));
  return 0;
}

// The browser objects, built once per page over the natives, which it then hides.
constexpr const char* kPrelude = R"js(
(function (g, n) {
  function text(v) { return String(v); }
  var loc = {};
  function go(v) { n.navigate(text(v)); }
  Object.defineProperty(loc, 'href', { get: function () { return n.href(); }, set: go, enumerable: true });
  loc.assign = go;
  loc.replace = go;
  loc.reload = function () { n.reload(); };
  loc.toString = function () { return n.href(); };
  function part(re, i) { return function () { var m = re.exec(n.href()); return m && m[i] ? m[i] : ''; }; }
  Object.defineProperty(loc, 'protocol', { get: part(/^([a-zA-Z][a-zA-Z0-9+.\-]*:)/, 1) });
  Object.defineProperty(loc, 'host', { get: part(/^[a-zA-Z][a-zA-Z0-9+.\-]*:\/\/([^\/?#]*)/, 1) });
  Object.defineProperty(loc, 'pathname', { get: part(/^[a-zA-Z][a-zA-Z0-9+.\-]*:\/\/[^\/?#]*([^?#]*)/, 1) });
  Object.defineProperty(loc, 'search', { get: part(/^[^?#]*(\?[^#]*)/, 1) });
  Object.defineProperty(loc, 'hash', { get: part(/(#.*)$/, 1) });
  Object.defineProperty(g, 'location', { get: function () { return loc; }, set: go });
  var doc = {};
  Object.defineProperty(doc, 'title', { get: function () { return n.titleGet(); },
                                        set: function (v) { n.titleSet(text(v)); } });
  Object.defineProperty(doc, 'location', { get: function () { return loc; }, set: go });
  Object.defineProperty(doc, 'URL', { get: function () { return n.href(); } });
  g.document = doc;
  g.window = g;
  g.self = g;
  g.top = g;
  g.parent = g;
  g.navigator = {};
  Object.defineProperty(g.navigator, 'userAgent', { get: function () { return n.userAgent(); } });
  function log() { n.log(Array.prototype.join.call(arguments, ' ')); }
  g.console = { log: log, info: log, warn: log, error: log, debug: log };
  g.alert = function (m) { n.log('alert: ' + m); };
})(this, __mirthlyNatives);
delete this.__mirthlyNatives;
)js";

duk_ret_t toTextCall(duk_context* ctx, void* /*udata*/) {
  duk_to_string(ctx, -1);
  return 1;
}

// Replaces the value on top of the stack by its text and copies it to `out`; false when making
// the text threw (a toString of the page's own may throw, or run out of time).
bool textOf(duk_context* ctx, std::string& out) {
  if (duk_safe_call(ctx, toTextCall, nullptr, 1, 1) != DUK_EXEC_SUCCESS) return false;
  duk_size_t length = 0;
  const char* text = duk_get_lstring(ctx, -1, &length);
  out.assign(text ? text : "", text ? length : 0);
  return true;
}

void registerNatives(duk_context* ctx) {
  const duk_function_list_entry natives[] = {
      {"titleGet", nativeTitleGet, 0}, {"titleSet", nativeTitleSet, 1},
      {"href", nativeHref, 0},         {"navigate", nativeNavigate, 1},
      {"reload", nativeReload, 0},     {"userAgent", nativeUserAgent, 0},
      {"log", nativeLog, 1},           {nullptr, nullptr, 0}};
  duk_push_global_object(ctx);
  duk_push_object(ctx);
  duk_put_function_list(ctx, -1, natives);
  duk_put_prop_string(ctx, -2, "__mirthlyNatives");
  duk_pop(ctx);
}

// Runs a protected step while the heap is counted; used for set-up, which cannot fail unless
// memory runs out.
duk_ret_t setUp(duk_context* ctx, void* /*udata*/) {
  registerNatives(ctx);
  duk_eval_string_noresult(ctx, kPrelude);
  return 0;
}

}  // namespace

void PageScript::setClock(Clock clock) { clockSlot() = std::move(clock); }

PageScript::PageScript(PageScriptHost& host) : heap_(std::make_unique<Heap>()) {
  heap_->host = &host;
  heap_->ctx = duk_create_heap(heapAlloc, heapRealloc, heapFree, heap_.get(), fatal);
  if (heap_->ctx == nullptr) {
    log::error("Page scripts are off: the script engine could not start");
    return;
  }
  heap_->begin(now() + kTimeLimitSeconds);
  if (duk_safe_call(heap_->ctx, setUp, nullptr, 0, 1) != DUK_EXEC_SUCCESS) {
    log::error(std::string("Page scripts are off: ") + duk_safe_to_string(heap_->ctx, -1));
    duk_destroy_heap(heap_->ctx);
    heap_->ctx = nullptr;
  } else {
    duk_pop(heap_->ctx);
  }
  heap_->timing = false;
}

PageScript::~PageScript() {
  if (heap_->ctx != nullptr) duk_destroy_heap(heap_->ctx);
}

std::size_t PageScript::heapBytes() const { return heap_->used; }

PageScript::Outcome PageScript::lastOutcome() const { return heap_->outcome; }

std::uint64_t PageScript::clockChecks() const { return heap_->checks; }

std::optional<std::string> PageScript::evaluate(std::string_view source, std::string_view origin) {
  Budget budget(kTimeLimitSeconds);
  return evaluate(source, origin, budget);
}

std::optional<std::string> PageScript::evaluate(std::string_view source, std::string_view origin,
                                                Budget& budget) {
  heap_->outcome = Outcome::NotRun;
  duk_context* ctx = heap_->ctx;
  if (ctx == nullptr) return std::nullopt;
  if (budget.spent()) {
    log::warning("Page script " + std::string(origin) + " not run: its time is used up");
    return std::nullopt;
  }
  const double start = now();
  heap_->begin(start + budget.remaining_);
  const duk_int_t rc = duk_peval_lstring(ctx, source.data(), source.size());
  // Making text of the result or the error may run page code (a toString of its own): it runs
  // on what is left of the budget, and not at all once the budget stopped the run.
  std::optional<std::string> result;
  std::string text;
  if (heap_->expired) {
    log::warning("Page script " + std::string(origin) + " stopped: its time ran out");
  } else if (rc != DUK_EXEC_SUCCESS) {
    if (!textOf(ctx, text)) text = "(an error that cannot be shown)";
    log::warning("Page script error in " + std::string(origin) + ": " + text);
  } else if (duk_is_undefined(ctx, -1) || duk_is_null(ctx, -1)) {
    result = std::string();
  } else if (textOf(ctx, text)) {
    result = std::move(text);
  } else {
    log::warning("Page script error in " + std::string(origin) + ": its result cannot be shown");
  }
  const bool expired = heap_->expired;
  heap_->timing = false;
  heap_->expired = false;
  duk_pop(ctx);
  budget.remaining_ = expired ? 0 : budget.remaining_ - (now() - start);
  heap_->outcome = expired ? Outcome::TimedOut : result ? Outcome::Completed : Outcome::Failed;
  // A page that filled its heap gets what garbage collection can give back.
  if (heap_->used > kHeapCapBytes / 2) duk_gc(ctx, 0);
  return result;
}

}  // namespace kit
