// Hostile pages in a web view, on the real clock: how long the main thread is held by a page
// whose scripts never end (its load, and a tap on a button whose handler never ends), and how
// much memory a page far over the page limit adds while it is refused.
//
// Aims: each page and each tap ends under 1.5 s (the scripts' one-second budget and the rest);
// a 30 MB page adds under 100 MB at its peak.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/TouchDriver.h"
#include "kit/ui/Window.h"
#include "kit/web/WebView.h"
#include "kit/web/WebViewDelegate.h"

namespace {

// The scripts an audit measured freezing the app for 1 s to 403 s each.
const std::vector<std::string>& hostileScripts() {
  static const std::vector<std::string> scripts = {
      "while (true) {}",
      "/(a|a)*b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaa')",
      "for (;;) { new Array(10000).join('x') }",
      "for (;;) { new Array(100000).join('x') }",
      "var s = new Array(1 << 20).join('a'); s.indexOf(s.slice(0, 1 << 19) + 'b')",
  };
  return scripts;
}

class Recorder : public kit::WebViewDelegate {
 public:
  int finishes = 0;
  int failures = 0;
  int lastCode = 0;
  void didFinishLoad(kit::WebView&) override { ++finishes; }
  void didFailLoadWithError(kit::WebView&, const kit::HttpError& error) override {
    ++failures;
    lastCode = error.code;
  }
};

struct Stage {
  kit::testing::TestHome home;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::WebView> web;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

  Stage() {
    kit::Application::shared().resetForTesting();
    window = kit::Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    web = kit::WebView::create({0, 0, 375, 667});
    window->addSubview(web);
    web->setDelegate(recorder);
  }
  ~Stage() {
    web.reset();
    window.reset();
    kit::Application::shared().resetForTesting();
  }
  bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 100000 && !done(); ++i) {
      kit::RunLoop::main().runUntil(done, 0.001);
      home.advance(0);
    }
    return done();
  }
};

std::string pageOf(const std::vector<std::string>& scripts) {
  std::string html = "<html><head><title>Hostile</title></head><body><p>A page</p>";
  for (const std::string& script : scripts) html += "<script>" + script + "</script>";
  return html + "<p><button onclick=\"document.title = 'tapped'\">Tap</button></p></body></html>";
}

// Loading a page with one hostile inline script (0-4), or all of them (5), until it has finished.
void BM_LoadHostilePage(benchmark::State& state) {
  const auto index = static_cast<size_t>(state.range(0));
  const std::vector<std::string> scripts = index < hostileScripts().size()
                                               ? std::vector<std::string>{hostileScripts()[index]}
                                               : hostileScripts();
  const std::string html = pageOf(scripts);
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<Stage>();
    state.ResumeTiming();
    stage->web->loadHTMLString(html, "http://hostile.example.test/");
    if (!stage->waitFor([&] { return stage->recorder->finishes > 0; }))
      state.SkipWithError("no finish");
    // The page answers at once afterwards.
    if (stage->web->stringByEvaluatingJavaScriptFromString("1 + 1") != "2") {
      state.SkipWithError("the app's evaluation failed");
    }
    state.PauseTiming();
    stage.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadHostilePage)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// A tap on a button whose handler is one of the hostile scripts, until the tap returns.
void BM_TapHostileButton(benchmark::State& state) {
  const std::string& script = hostileScripts()[static_cast<size_t>(state.range(0))];
  std::string escaped;
  for (char c : script) escaped += c == '\'' ? std::string("&#39;") : std::string(1, c);
  const std::string html =
      "<html><body><p><button onclick='" + escaped + "'>Spin</button></p></body></html>";
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<Stage>();
    stage->web->loadHTMLString(html, "http://hostile.example.test/");
    if (!stage->waitFor([&] { return stage->recorder->finishes > 0; }))
      state.SkipWithError("no finish");
    stage->window->layoutPass();
    const auto point = stage->web->windowPointOfText("Spin");
    if (!point) {
      state.SkipWithError("no button");
      state.ResumeTiming();
      break;
    }
    kit::TouchDriver touch(*stage->window);
    state.ResumeTiming();
    touch.tap(*point);
    state.PauseTiming();
    stage.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TapHostileButton)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Peak resident memory, in bytes; reset() starts a new peak from what the process holds now.
struct PeakMemory {
  static void reset() { std::ofstream("/proc/self/clear_refs") << "5"; }
  static long long peak() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
  }
  static long long now() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
  }
  // The bytes the allocator has handed out and not had back (its own figure, not resident pages).
  static long long inUse() { return static_cast<long long>(mallinfo2().uordblks); }
};

// `html` from a server on loopback: the time until the web view gave up on it or finished, the
// peak memory it added (counter peak_added_MB) and what the process still holds once the web
// view has gone (held_after_MB: resident; in_use_after_MB: handed out by the allocator).
void loadServedPage(benchmark::State& state, const std::string& html) {
  httplib::Server server;
  // Streamed from the one copy, so the server side adds nothing to the figure.
  server.Get("/long", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(html.size(), "text/html",
                             [&](size_t offset, size_t length, httplib::DataSink& sink) {
                               sink.write(html.data() + offset, std::min<size_t>(length, 1 << 16));
                               return true;
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/long";

  double added = 0;
  double held = 0;
  double inUse = 0;
  bool refused = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<Stage>();
    PeakMemory::reset();
    const long long before = PeakMemory::now();
    const long long inUseBefore = PeakMemory::inUse();
    state.ResumeTiming();
    stage->web->loadRequest(kit::URLRequest{url});
    if (!stage->waitFor(
            [&] { return stage->recorder->finishes + stage->recorder->failures > 0; })) {
      state.SkipWithError("the load did not end");
    }
    state.PauseTiming();
    added = static_cast<double>(PeakMemory::peak() - before) / 1e6;
    refused = stage->recorder->lastCode == kit::WebView::kPageTooLargeErrorCode;
    stage.reset();
    held = static_cast<double>(PeakMemory::now() - before) / 1e6;
    inUse = static_cast<double>(PeakMemory::inUse() - inUseBefore) / 1e6;
    state.ResumeTiming();
  }
  state.counters["peak_added_MB"] = added;
  state.counters["held_after_MB"] = held;
  state.counters["in_use_after_MB"] = inUse;
  state.counters["refused"] = refused ? 1 : 0;
  server.stop();
  thread.join();
}

// A page of `bytes` bytes, `piece` over and over.
void loadLongPage(benchmark::State& state, size_t bytes, const std::string& piece) {
  std::string html = "<html><body>";
  while (html.size() + piece.size() < bytes) html += piece;
  html += "</body></html>";
  loadServedPage(state, html);
}

// A page of plain paragraphs of `megabytes` MB.
void BM_LoadLongPage(benchmark::State& state) {
  loadLongPage(state, static_cast<size_t>(state.range(0)) * 1000 * 1000 / 10,  // tenths of MB
               "<p>A paragraph of plain text that goes on and on, as a long page has.</p>\n");
}
// 0.5 MB, 1 MB (just under the 1 MiB page limit), 4 MB and 30 MB.
BENCHMARK(BM_LoadLongPage)
    ->Arg(5)
    ->Arg(10)
    ->Arg(40)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// 1 MB of what costs the layout the most per byte: (0) one-letter words, an element per letter
// and per space; (1) one-letter paragraphs; (2) line breaks.
void BM_LoadDensePage(benchmark::State& state) {
  static const char* const pieces[] = {"a ", "<p>a</p>", "<br>"};
  loadLongPage(state, std::size_t{1000} * 1000, pieces[state.range(0)]);
}
BENCHMARK(BM_LoadDensePage)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Markup that asks the page engine for far more than its bytes: (0) a cell spanning 999,999,999
// columns; (1) a paragraph that leaves 200 bold elements open, each with its own id, then
// `<p>x</p>` to 64 KB, every paragraph of which the parser opens those 200 elements in again;
// (2) the same to 256 KB; (3) tables nested 15 deep, 100 rows each, the first cell of each
// holding the next.
std::string markupPage(int64_t which) {
  if (which == 0) return "<table><tr><td colspan=\"999999999\">x</td></tr></table>";
  if (which <= 2) {
    const size_t bytes = which == 1 ? 64 * 1024 : 256 * 1024;
    std::string html = "<p>";
    for (int i = 1; i <= 200; ++i) html += "<b id=" + std::to_string(i) + ">";
    html += "</p>";
    while (html.size() + 8 <= bytes) html += "<p>x</p>";
    return html;
  }
  std::function<std::string(int)> nested = [&](int depth) {
    std::string html = "<table><tr><td>" + (depth > 1 ? nested(depth - 1) : "x") + "</td></tr>";
    for (int i = 1; i < 100; ++i) html += "<tr><td>cell " + std::to_string(i) + "</td></tr>";
    return html + "</table>";
  };
  return nested(15);
}

void BM_LoadMarkupPage(benchmark::State& state) {
  loadServedPage(state, markupPage(state.range(0)));
}
BENCHMARK(BM_LoadMarkupPage)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Style sheets that ask the page engine for far more than their bytes: (0) 60 `<div>` nested
// around a `<p>` and a rule whose twelve descendant steps miss only at the first, the page
// repeated 50 times (40 KB); (1) `display:table`, `table-row` and `table-cell` divs nested 15
// deep, 100 rows each, the first cell of each holding the next (93 KB); (2) 20,000
// `display:table-cell` elements with `colspan="1000"`; (3) page 0 with a child step at the far
// left of the rule (`section > div …`), which no single walk up can match. Style-sheet text whose
// reading costs the square of its length: (4) one selector `a~a~…~p` of 8 KB; (5) 100 rules, each
// a chain `div div … p` of 4 KB; (6) one such chain of 100 KB; (7) `@media all{` nested 8,000
// deep; (8) `:not(` nested 10,000 deep; (9) `p:not(.a.a…)` with 10,000 classes over 2,000
// `<p>`; (10) with 50,000 classes over 10,000 `<p>`; (11) with 500 classes (a selector within
// its bound) over 20,000 `<p>`. Each ends with a rule the page keeps, `p{color:red}`. And (12)
// one rule of 250 KB of declarations over 2,000 `<p>`, which the engine reads again for each.
std::string chain(const std::string& step, const std::string& last, size_t bytes) {
  std::string selector;
  while (selector.size() + step.size() + last.size() <= bytes) selector += step;
  return selector + last;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string paragraphs(int count) {
  std::string html;
  for (int i = 0; i < count; ++i) html += "<p>x</p>";
  return html;
}

std::string sheetPage(int64_t which) {
  std::string sheet;
  int count = 20;
  if (which == 4) sheet = chain("a~", "p", std::size_t{8} * 1024) + "{color:blue}";
  if (which == 5) {
    for (int i = 0; i < 100; ++i)
      sheet += chain("div ", "p", std::size_t{4} * 1024) + "{color:blue}";
  }
  if (which == 6) sheet = chain("div ", "p", std::size_t{100} * 1024) + "{color:blue}";
  if (which == 7) {
    for (int i = 0; i < 8000; ++i) sheet += "@media all{";
    sheet += "p{color:blue}" + std::string(8000, '}');
  }
  if (which == 8) {
    sheet = "p";
    for (int i = 0; i < 10000; ++i) sheet += ":not(";
    sheet += "a" + std::string(10000, ')') + "{color:blue}";
  }
  if (which == 12) {
    return "<style>p{" + repeated("color:red;", 25000) + "}</style>" + paragraphs(2000);
  }
  if (which >= 9) {
    static const size_t classBytes[] = {20000, 100000, 1000};
    static const int counts[] = {2000, 10000, 20000};
    sheet = "p:not(" + chain(".a", "", classBytes[which - 9]) + "){color:blue}";
    count = counts[which - 9];
  }
  return "<style>" + sheet + "p{color:red}</style>" + paragraphs(count);
}

std::string stylePage(int64_t which) {
  if (which >= 4) return sheetPage(which);
  if (which == 0 || which == 3) {
    std::string piece = std::string("<style>section ") + (which == 3 ? "> " : "") +
                        "div div div div div div div div div div div div p {color:red}</style>";
    for (int i = 0; i < 60; ++i) piece += "<div>";
    piece += "<p>x</p>";
    for (int i = 0; i < 60; ++i) piece += "</div>";
    std::string html;
    for (int i = 0; i < 50; ++i) html += piece;
    return html;
  }
  if (which == 1) {
    std::function<std::string(int)> nested = [&](int depth) {
      std::string html = "<div class=t><div class=r><div class=c>" +
                         (depth > 1 ? nested(depth - 1) : "x") + "</div></div>";
      for (int i = 1; i < 100; ++i) {
        html += "<div class=r><div class=c>cell " + std::to_string(i) + "</div></div>";
      }
      return html + "</div>";
    };
    return "<style>.t{display:table}.r{display:table-row}.c{display:table-cell}</style>" +
           nested(15);
  }
  std::string html = "<style>i{display:table-cell}</style>";
  for (int i = 0; i < 20000; ++i) html += "<i colspan=1000>x</i>";
  return html;
}

void BM_LoadStylePage(benchmark::State& state) { loadServedPage(state, stylePage(state.range(0))); }
BENCHMARK(BM_LoadStylePage)
    ->DenseRange(0, 12)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
