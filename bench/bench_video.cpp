// Video playback in the web view, with real GStreamer pipelines (audio into a fake sink):
//
// - the main thread's cost of one frame of a 640x360, 30 fps clip playing in a <video> box the
//   width of the screen: taking the decoded frame from the streaming thread, and painting the
//   window (the frame aspect-fit into its box, with the progress line) at scale 2. Measured as
//   the main thread's own CPU time, so the waits between frames and the decoding and scaling on
//   GStreamer's threads do not count.
// - the time from the tap on a poster to the first frame taken on the main thread, for the demo
//   server's 320x180 clip over loopback HTTP (pipeline built, source connected, first frame
//   decoded and handed over). Wall time.
// - the peak memory a WebM of a few kilobytes that declares 16,000 x 16,000 pictures adds before
//   the player gives up on it.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <time.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kit/foundation/RunLoop.h"
#include "kit/media/VideoPlayer.h"
#include "kit/render/Renderer.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/Window.h"
#include "kit/web/WebView.h"
#include "server/ClipMaker.h"
#include "server/DemoServer.h"

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Stage {
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<kit::WebView> web = kit::WebView::create({0, 0, 375, 667});
  Stage() {
    window->makeKeyAndVisible();
    window->addSubview(web);
  }
  bool load(const std::string& html, const std::string& base) {
    web->loadHTMLString(html, base);
    return kit::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10);
  }
  void tapVideo() {
    window->layoutPass();
    auto box = web->windowFrameOfVideo(0);
    if (box) kit::testing::TouchDriver(*window).tap(kit::Point{box->midX(), box->midY()});
  }
};

// state.range(0): 1 paints the whole window anew for each frame, 0 repaints only what the frame
// damaged into the last picture of the window, as the desktop window does.
void BM_VideoFrameOnTheMainThread(benchmark::State& state) {
  kit::testing::TestHome home;
  mirthly::server::ClipMaker::Options options;
  options.width = 640;
  options.height = 360;
  options.framesPerSecond = 30;
  options.seconds = 4;
  const auto clip = mirthly::server::ClipMaker::make(options);
  if (!clip) {
    state.SkipWithError("no clip");
    return;
  }
  const auto path = home.path() / "clip.webm";
  std::ofstream(path, std::ios::binary) << *clip;
  Stage stage;
  if (!stage.load("<body style=\"margin:0\"><video src=\"clip.webm\" loop "
                  "style=\"width:100%\"></video></body>",
                  "file://" + home.path().string() + "/")) {
    state.SkipWithError("the page did not load");
    return;
  }
  stage.tapVideo();
  const kit::PageVideo& video = stage.web->pageVideo(0);
  if (!kit::RunLoop::main().runUntil(
          [&] { return video.player() && video.player()->framesShown() > 0; }, 10)) {
    state.SkipWithError("no frame");
    return;
  }
  const bool wholeWindow = state.range(0) == 1;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  kit::Renderer::paint(cr, *stage.window);
  stage.window->damage().collect(kit::currentMediaTime(), 2);
  std::size_t damaged = 0;
  for (auto _ : state) {
    const unsigned shown = video.player()->framesShown();
    const double start = threadSeconds();
    kit::RunLoop::main().runUntil([&] { return video.player()->framesShown() > shown; }, 1);
    if (wholeWindow) {
      kit::ImagePtr painted = kit::Renderer::render(*stage.window);
      benchmark::DoNotOptimize(painted);
    } else {
      stage.window->layoutPass();
      const auto region = stage.window->damage().collect(kit::currentMediaTime(), 2);
      kit::Renderer::paintRegion(cr, *stage.window, region);
      cairo_surface_flush(surface);
      for (const auto& r : region) damaged += static_cast<std::size_t>(r.width() * r.height());
    }
    state.SetIterationTime(threadSeconds() - start);
  }
  if (!wholeWindow) {
    // What one frame repainted, in points: the video's box alone.
    state.counters["points"] = double(damaged) / double(state.iterations());
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_VideoFrameOnTheMainThread)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

void BM_TapToFirstFrame(benchmark::State& state) {
  kit::testing::TestHome home;
  mirthly::server::DemoServerOptions options;
  options.console = nullptr;
  mirthly::server::DemoServer server(options);
  if (!server.start()) {
    state.SkipWithError("no server");
    return;
  }
  const std::string page = "<body style=\"margin:0\"><video src=\"" + server.baseUrl() +
                           "/video/clip/3001.webm\" style=\"width:100%\"></video></body>";
  Stage stage;
  // The clip is made on its first request; later requests get it from the server's cache.
  stage.load(page, server.baseUrl() + "/");
  stage.tapVideo();
  kit::RunLoop::main().runUntil([&] { return stage.web->pageVideo(0).stateText() == "playing"; },
                                10);
  for (auto _ : state) {
    state.PauseTiming();
    stage.load(page, server.baseUrl() + "/");
    state.ResumeTiming();
    stage.tapVideo();
    const kit::PageVideo& video = stage.web->pageVideo(0);
    if (!kit::RunLoop::main().runUntil(
            [&] { return video.player() && video.player()->framesShown() > 0; }, 10)) {
      state.SkipWithError("no frame");
      break;
    }
  }
  server.stop();
}
BENCHMARK(BM_TapToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// Replaces every `from` in `bytes` by `to` (of the same length); how many there were.
int replaceAll(std::string& bytes, const std::string& from, const std::string& to) {
  int count = 0;
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
    bytes.replace(at, from.size(), to);
    at += to.size();
    ++count;
  }
  return count;
}

long long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
  }
  return -1;
}

// A 256 x 256 clip made to declare 16,000 x 16,000 in its track header and its key frames:
// the time to the end of the clip's play (failed or ended), and the peak memory it added
// (counter peak_added_MB).
void BM_ClipDeclaringHugePictures(benchmark::State& state) {
  kit::testing::TestHome home;
  mirthly::server::ClipMaker::Options options;
  options.width = 256;
  options.height = 256;
  options.seconds = 0.3;
  options.audio = false;
  auto clip = mirthly::server::ClipMaker::make(options);
  if (!clip ||
      replaceAll(*clip, std::string("\xB0\x82\x01\x00", 4), std::string("\xB0\x82\x3E\x80", 4)) !=
          1 ||
      replaceAll(*clip, std::string("\xBA\x82\x01\x00", 4), std::string("\xBA\x82\x3E\x80", 4)) !=
          1 ||
      replaceAll(*clip, std::string("\x9D\x01\x2A\x00\x01\x00\x01", 7),
                 std::string("\x9D\x01\x2A\x80\x3E\x80\x3E", 7)) < 1) {
    state.SkipWithError("no clip");
    return;
  }
  const auto path = home.path() / "huge.webm";
  std::ofstream(path, std::ios::binary) << *clip;
  double added = 0;
  bool refused = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = statusKilobytes("VmRSS:");
    state.ResumeTiming();
    auto player = kit::VideoPlayer::create();
    player->open("file://" + path.string());
    player->play();
    kit::RunLoop::main().runUntil(
        [&] {
          return player->state() == kit::VideoPlayer::State::Failed ||
                 player->state() == kit::VideoPlayer::State::Ended;
        },
        30);
    refused = player->state() == kit::VideoPlayer::State::Failed;
    player.reset();
    state.PauseTiming();
    added = double(statusKilobytes("VmHWM:") - before) * 1024 / 1e6;
    state.ResumeTiming();
  }
  state.counters["peak_added_MB"] = added;
  state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_ClipDeclaringHugePictures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
