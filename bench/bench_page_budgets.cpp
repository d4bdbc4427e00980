// Pages that would take the app over by what they ask for, not by their markup, in a web view on
// the real clock: a page of 3,000 pictures of the image host, a page of 60 interlaced PNGs of
// 4096×4096 drawn at 10×10 points, and a page that reloads itself.
// Each reports its wall time, the main thread's own CPU time (main_thread_s), the peak memory it
// added (peak_added_MB), and for the reloading page the requests it made (requests).

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <png.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "kit/web/WebView.h"
#include "kit/web/WebViewDelegate.h"
#include "server/DemoServer.h"

namespace {

class Recorder : public kit::WebViewDelegate {
 public:
  int starts = 0;
  int finishes = 0;
  void didStartLoad(kit::WebView&) override { ++starts; }
  void didFinishLoad(kit::WebView&) override { ++finishes; }
};

// Peak resident memory, in bytes; reset() starts a new peak from what the process holds now.
struct Memory {
  static void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
  static long long read(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind(key, 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
  }
  static long long peak() { return read("VmHWM:"); }
  static long long now() { return read("VmRSS:"); }
};

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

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
  // Runs the main loop (a frame's layout and paint every 16 ms, as the window would) until
  // `done`, `seconds` of real time have passed or the process holds `maxBytes`.
  void run(const std::function<bool()>& done, double seconds, long long maxBytes) {
    const auto start = std::chrono::steady_clock::now();
    auto lastFrame = start;
    auto lastTick = start;
    while (!done() &&
           std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds) &&
           Memory::now() < maxBytes) {
      kit::RunLoop::main().runUntil(done, 0.004);
      // The main loop's clock keeps real time, as the app's does.
      const auto now = std::chrono::steady_clock::now();
      home.advance(std::chrono::duration<double>(now - lastTick).count());
      lastTick = now;
      if (now - lastFrame > std::chrono::milliseconds(16)) {
        window->layoutPass();
        lastFrame = now;
      }
    }
  }
};

struct Figures {
  double mainThread = 0;
  double added = 0;
  void report(benchmark::State& state) const {
    state.counters["main_thread_s"] = mainThread;
    state.counters["peak_added_MB"] = added;
  }
};

constexpr long long kMemoryCap = 3500LL << 20;

// Loads `html` as from `base` in a fresh window each iteration, until the page has finished (at
// most `seconds`, or until the process holds kMemoryCap), and reports the main thread's time, the
// peak memory added and whether the page finished.
void loadUntilFinished(benchmark::State& state, const std::string& html, const std::string& base,
                       double seconds) {
  Figures figures;
  bool finished = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<Stage>();
    Memory::resetPeak();
    const long long before = Memory::now();
    const double cpu = threadSeconds();
    state.ResumeTiming();
    stage->web->loadHTMLString(html, base);
    stage->run([&] { return stage->recorder->finishes > 0; }, seconds, kMemoryCap);
    state.PauseTiming();
    figures.mainThread = threadSeconds() - cpu;
    figures.added = static_cast<double>(Memory::peak() - before) / 1e6;
    finished = stage->recorder->finishes > 0;
    stage.reset();
    state.ResumeTiming();
  }
  figures.report(state);
  state.counters["finished"] = finished ? 1 : 0;
}

// 3,000 <img> of the image host, each its own address, until the page has finished (at most
// 60 s, or until the process holds 3.5 GB).
void BM_LoadPicturePage(benchmark::State& state) {
  mirthly::server::DemoServerOptions options;
  options.console = nullptr;
  mirthly::server::DemoServer server(options);
  server.start();
  std::string html = "<html><body>";
  for (int i = 0; i < state.range(0); ++i) {
    html += "<img src=\"/upload/images/p1001.jpg?n=" + std::to_string(i) + "\">";
  }
  html += "</body></html>";
  loadUntilFinished(state, html, server.baseUrl() + "/", 60);
  server.stop();
}
BENCHMARK(BM_LoadPicturePage)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void appendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void flushPng(png_structp) {}

// An interlaced RGBA PNG of `side`², one grey, written by libpng (some 200 KB at 4096).
std::string interlacedPng(int side) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendPng, flushPng);
  png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  std::vector<png_byte> row(static_cast<size_t>(side) * 4, 0x80);
  std::vector<png_bytep> rows(static_cast<size_t>(side), row.data());
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// `range(0)` <img> of an interlaced PNG of 4096×4096 (64 MiB decoded), each under its own
// address, drawn at 10×10 points, until the page has finished.
void BM_LoadInterlacedPicturePage(benchmark::State& state) {
  const std::string picture = interlacedPng(4096);
  httplib::Server server;
  server.Get("/i.png", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(picture, "image/png");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string html = "<html><body>";
  for (int i = 0; i < state.range(0); ++i) {
    html += "<img width=\"10\" height=\"10\" src=\"http://127.0.0.1:" + std::to_string(port) +
            "/i.png?n=" + std::to_string(i) + "\">";
  }
  html += "</body></html>";
  loadUntilFinished(state, html, "http://127.0.0.1:" + std::to_string(port) + "/", 120);
  server.stop();
  thread.join();
}
BENCHMARK(BM_LoadInterlacedPicturePage)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// `location = location`, served over loopback: five seconds of it.
void BM_SelfReloadingPage(benchmark::State& state) {
  std::atomic<int> served{0};
  httplib::Server server;
  server.Get("/again", [&](const httplib::Request&, httplib::Response& res) {
    ++served;
    res.set_content("<html><body><p>Again</p><script>location = location</script></body></html>",
                    "text/html");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/again";
  Figures figures;
  int requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<Stage>();
    served = 0;
    Memory::resetPeak();
    const long long before = Memory::now();
    const double cpu = threadSeconds();
    state.ResumeTiming();
    stage->web->loadRequest(kit::URLRequest{url});
    stage->run([] { return false; }, 5, kMemoryCap);
    state.PauseTiming();
    figures.mainThread = threadSeconds() - cpu;
    figures.added = static_cast<double>(Memory::peak() - before) / 1e6;
    requests = served.load();
    stage.reset();
    state.ResumeTiming();
  }
  figures.report(state);
  state.counters["requests"] = requests;
  server.stop();
  thread.join();
}
BENCHMARK(BM_SelfReloadingPage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
