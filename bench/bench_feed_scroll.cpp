// Flinging the recommend feed of the demo content in the desktop window, on SDL's offscreen
// video driver, at the window sizes 575×1024 (the phone at 0.767×) and 750×1334 (one to one).
// The app runs against the demo server started in this process, on the real clock, turned by the
// window's own loop (which wakes for its events, the run loop and the frames on the display's
// beat): each fling is a mouse drag of six display refreshes through the window's own events,
// then the frames of its deceleration as the window paces them. Counters per drawn frame:
// painted_share (phone-screen pixels painted ÷ the phone screen's pixels, the same measure at both
// sizes) and cpu_ms (the process's CPU time, every thread); frame_interval_ms, the median
// wall-clock gap between the frames the window presented while the flings decelerated.
// BM_RepaintRecommendFeed repaints the whole screen of the same feed, for the ratio of the two.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "feeds/ChannelFeedScreen.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TouchDriver.h"
#include "kit/ui/Window.h"
#include "server/DemoServer.h"
#include "shell/DesktopWindow.h"

namespace {

constexpr double kFrame = 1.0 / 60;

double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The app in the desktop window on the recommend list, made once for the whole run.
class FeedWindow {
 public:
  static FeedWindow& shared() {
    static FeedWindow* window = new FeedWindow();  // lives to the end of the process
    return *window;
  }

  bool ready() const { return table_ != nullptr; }
  const std::string& problem() const { return problem_; }
  mirthly::shell::DesktopWindow& desktop() { return desktop_; }
  kit::TableView& table() { return *table_; }

  void resize(int width, int height) {
    SDL_SetWindowSize(desktop_.sdlWindow(), width, height);
    frames(3);
  }

  // Lets `count` display refreshes of real time go by in the window's own loop (answers from
  // the network come in as they arrive); `eachTurn` runs after each of its turns.
  void frames(
      int count, const std::function<void()>& eachTurn = [] {}) {
    kit::RunLoop& loop = kit::RunLoop::main();
    const double end = loop.now() + count * kFrame;
    for (double left = end - loop.now(); left > 0; left = end - loop.now()) {
      desktop_.turn(std::max(1, static_cast<int>(std::ceil(left * 1000))));
      eachTurn();
    }
  }

  void mouse(Uint32 type, kit::Point point) {
    SDL_Event e{};
    e.type = type;
    const SDL_Point pixel = desktop_.windowPixelOf(point);
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = pixel.x;
      e.motion.y = pixel.y;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = pixel.x;
      e.button.y = pixel.y;
    }
    SDL_PushEvent(&e);
  }

  // One fling of the list by `by` points with the mouse over six display refreshes, and the
  // window's turns until the list rests (at most 4 s); `eachTurn` runs after each turn, told
  // whether the list was already let go.
  void fling(
      double by, const std::function<void(bool released)>& eachTurn = [](bool) {}) {
    const kit::Rect frame = table_->convertRectTo(table_->bounds(), nullptr);
    kit::Point at{frame.midX(), frame.midY() - by / 2};
    const auto dragging = [&] { eachTurn(false); };
    mouse(SDL_MOUSEBUTTONDOWN, at);
    frames(1, dragging);
    for (int i = 0; i < 6; ++i) {
      at.y += by / 6;
      mouse(SDL_MOUSEMOTION, at);
      frames(1, dragging);
    }
    mouse(SDL_MOUSEBUTTONUP, at);
    const auto released = [&] { eachTurn(true); };
    for (int i = 0; i < 240 && (table_->isDecelerating() || table_->isDragging()); ++i) {
      frames(1, released);
    }
  }

 private:
  FeedWindow() {
    // The test home's own folders, on the real clock.
    kit::RunLoop::main().useSystemClock();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    mirthly::server::DemoServerOptions options;
    options.console = nullptr;
    server_ = std::make_unique<mirthly::server::DemoServer>(options);
    if (!server_->start()) {
      problem_ = "the demo server did not start";
      return;
    }
    for (const char* key : {"api_host", "web_host", "image_host", "update_host"}) {
      kit::Configuration::shared().set(key, server_->baseUrl());
    }
    mirthly::MirthlyManager::setApiHost(server_->baseUrl());
    // A member who has seen the first-launch card and guide: the list alone on the screen.
    kit::UserDefaults& defaults = kit::UserDefaults::standard();
    defaults.setBool(mirthly::MemberSession::kOlder, true);
    defaults.setBool(mirthly::MemberSession::kIsShowGuideView, true);
    std::string why;
    if (!desktop_.open(&why)) {
      problem_ = why;
      return;
    }
    delegate_ = std::make_shared<mirthly::AppDelegate>();
    kit::Application::shared().setDelegate(delegate_);
    kit::Application::shared().launch();
    kit::Application::shared().becomeActive();
    // The splash screen goes after its seconds; then the recommend list is the first screen's.
    std::shared_ptr<mirthly::ChannelFeedScreen> recommend;
    for (int i = 0; i < 1200 && !recommend; ++i) {
      frames(1);
      auto nav = std::dynamic_pointer_cast<kit::NavigationController>(
          delegate_->window()->rootViewController());
      if (!nav || nav->viewControllers().empty()) continue;
      auto root =
          std::dynamic_pointer_cast<mirthly::ViewController>(nav->viewControllers().front());
      if (!root || !root->containerVC() || root->containerVC()->childControllers().empty()) {
        continue;
      }
      recommend = std::dynamic_pointer_cast<mirthly::ChannelFeedScreen>(
          root->containerVC()->childControllers().front());
    }
    if (!recommend) {
      problem_ = "the recommend list did not come";
      return;
    }
    auto rows = [&] { return !recommend->tableView()->visibleCells().empty(); };
    for (int i = 0; i < 4000 && !rows(); ++i) frames(1);
    if (!rows()) {
      problem_ = "no recommend rows: " + std::to_string(recommend->dataArray().size()) +
                 " records, " + std::to_string(recommend->tableView()->visibleCells().size()) +
                 " rows shown";
      return;
    }
    // An update offered at start-up is declined.
    if (auto alert = delegate_->window()->findDescendant<kit::AlertView>()) {
      alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
    table_ = recommend->tableView();
    // Once down the list and back, so its pictures have arrived and the rows are made.
    for (int i = 0; i < 4; ++i) settle(-300);
    for (int i = 0; i < 4; ++i) settle(300);
    if (!uncover()) {
      problem_ = "the list stays covered";
      table_ = nullptr;
    }
  }

  // Taps away what covers the list (the guide's pages, which come a while after the list) by
  // its buttons; whether the list is uncovered.
  bool uncover() {
    auto& window = *delegate_->window();
    const kit::Point middle = kit::TouchDriver::centerOf(*table_);
    for (int i = 0; i < 5; ++i) {
      auto hit = window.hitTest(middle);
      if (!hit || hit->isDescendantOfView(table_.get())) return true;
      // The covering page's own button, else the page itself.
      auto page = hit;
      while (page->superview() && page->superview()->superview() &&
             !table_->isDescendantOfView(page->superview().get())) {
        page = page->superview();
      }
      auto button = page->findDescendant<kit::Button>();
      const kit::Point at = kit::TouchDriver::centerOf(button ? *button : *hit);
      mouse(SDL_MOUSEBUTTONDOWN, at);
      frames(3);
      mouse(SDL_MOUSEBUTTONUP, at);
      frames(60);
    }
    auto hit = window.hitTest(middle);
    return hit && hit->isDescendantOfView(table_.get());
  }

  void settle(double by) {
    uncover();
    fling(by);
    frames(120);
  }

  kit::testing::TestHome home_;
  std::unique_ptr<mirthly::server::DemoServer> server_;
  std::shared_ptr<mirthly::AppDelegate> delegate_;
  mirthly::shell::DesktopWindow desktop_;
  std::shared_ptr<kit::TableView> table_;
  std::string problem_;
};

// The area the rectangles cover together (a frame's rectangles may overlap a little).
double unionArea(const std::vector<kit::Rect>& rects) {
  std::vector<double> xs;
  std::vector<double> ys;
  for (const kit::Rect& r : rects) {
    xs.insert(xs.end(), {r.minX(), r.maxX()});
    ys.insert(ys.end(), {r.minY(), r.maxY()});
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  double area = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      const kit::Point middle{(xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2};
      const bool covered = std::any_of(rects.begin(), rects.end(),
                                       [&](const kit::Rect& r) { return r.contains(middle); });
      if (covered) area += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
    }
  }
  return area;
}

double screenArea() {
  const kit::Rect screen = kit::Screen::main().bounds();
  return screen.width() * screen.height();
}

// The feed in a window of the benchmark's size (width, height); null, with the case skipped,
// when it could not be shown.
FeedWindow* feedAtWindowSize(benchmark::State& state) {
  FeedWindow& feed = FeedWindow::shared();
  if (!feed.ready()) {
    state.SkipWithError(feed.problem().c_str());
    return nullptr;
  }
  feed.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  return &feed;
}

// The middle value of `values` (none: 0).
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

double wallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Flings down and up the list at the window size (width, height); counters per drawn frame.
void BM_FlingRecommendFeed(benchmark::State& state) {
  FeedWindow* shown = feedAtWindowSize(state);
  if (shown == nullptr) return;
  FeedWindow& feed = *shown;
  double painted = 0;
  double cpu = 0;
  long frames = 0;
  long moved = 0;
  int flings = 0;
  std::vector<double> gaps;
  for (auto _ : state) {
    const long before = feed.desktop().framesDrawn();
    const double start = processCpuMs();
    // Down and back up by turns: the list stays among the rows already loaded.
    const double by = flings++ % 2 == 0 ? -200 : 200;
    long seen = before;
    double lastReleased = -1;
    feed.fling(by, [&](bool released) {
      if (feed.desktop().framesDrawn() == seen) return;
      // A turn draws one frame at most.
      seen = feed.desktop().framesDrawn();
      painted += unionArea(feed.desktop().lastRegion());
      moved += static_cast<long>(feed.desktop().lastMoves().size());
      if (!released) return;
      const double at = wallMs();
      if (lastReleased >= 0) gaps.push_back(at - lastReleased);
      lastReleased = at;
    });
    cpu += processCpuMs() - start;
    frames += feed.desktop().framesDrawn() - before;
  }
  if (frames == 0) {
    state.SkipWithError("no frame was drawn");
    return;
  }
  state.counters["painted_share"] = painted / (static_cast<double>(frames) * screenArea());
  state.counters["cpu_ms"] = cpu / static_cast<double>(frames);
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["moved_frames"] = static_cast<double>(moved);
  state.counters["frame_interval_ms"] = median(gaps);
}
BENCHMARK(BM_FlingRecommendFeed)
    ->Args({575, 1024})
    ->Args({750, 1334})
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

// The whole screen of the same feed repainted (as after the window was exposed), at the window
// size (width, height); cpu_ms per frame.
void BM_RepaintRecommendFeed(benchmark::State& state) {
  FeedWindow* shown = feedAtWindowSize(state);
  if (shown == nullptr) return;
  FeedWindow& feed = *shown;
  double cpu = 0;
  long frames = 0;
  for (auto _ : state) {
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    const long before = feed.desktop().framesDrawn();
    const double start = processCpuMs();
    feed.frames(1);
    cpu += processCpuMs() - start;
    frames += feed.desktop().framesDrawn() - before;
  }
  if (frames == 0) {
    state.SkipWithError("no frame was drawn");
    return;
  }
  state.counters["cpu_ms"] = cpu / static_cast<double>(frames);
  state.counters["painted_share"] = 1;
}
BENCHMARK(BM_RepaintRecommendFeed)
    ->Args({575, 1024})
    ->Args({750, 1334})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

}  // namespace
