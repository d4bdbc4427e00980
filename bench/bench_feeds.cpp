// The lists: a cold start of the app against the demo server started in this process, up to the
// first frame that shows recommend rows; and one page merged into a long video list, with the
// table's reload and the row-height queries that follow it.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/MirthlyManager.h"
#include "common/ScreenRegistry.h"
#include "common/TableViewPullRefresh.h"
#include "feeds/FeedList.h"
#include "feeds/VideoViewController.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/services/Analytics.h"
#include "kit/services/Configuration.h"
#include "kit/services/PushService.h"
#include "kit/services/ShareService.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "server/DemoServer.h"

namespace {

void resetApp() {
  kit::Application::shared().resetForTesting();
  kit::ShareService::shared().resetForTesting();
  kit::PushService::shared().resetForTesting();
  kit::Analytics::shared().resetForTesting();
  mirthly::ScreenRegistry::shared().reset();
}

kit::Json videoRecords(long first, long count) {
  kit::Json list = kit::Json::array();
  for (long id = first; id < first + count; ++id) {
    list.push_back({{"Vide_ID", id},
                    {"Vide_Title", "视频标题 " + std::to_string(id) + "：猫咪第一次见到扫地机器人"},
                    {"Vide_Img", "/upload/video/v" + std::to_string(id) + ".jpg"},
                    {"Vide_Url", "http://v.test/" + std::to_string(id)},
                    {"Vide_UpCount", 10},
                    {"Vide_DownCount", 1},
                    {"Vide_ShareCount", 2},
                    {"Vide_CommentCount", 3},
                    {"propMemberName", "段子手"},
                    {"propTagList", kit::Json::array({{{"Tag_ID", 1}, {"Tag_Key", "冷笑话"}}})}});
  }
  return list;
}

kit::testing::FakeTransport::Answer listAnswer(const kit::Json& list) {
  kit::testing::FakeTransport::Answer answer;
  answer.body = kit::Json({{"Status", "y"}, {"List", list}}).dump();
  return answer;
}

// One page of 10 new records into a video list of N, through the screen's own page request on a
// fake network: the answer's merge by id, the table's reload and every row's height query. A
// list holds at most mirthly::FeedList::kMaxRecords (5,000) records: the 50 pages of the
// longest row bring its list from 4,500 to exactly that bound.
void BM_PageIntoLongList(benchmark::State& state) {
  const long held = state.range(0);
  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  auto window = kit::Window::create();
  auto screen = std::make_shared<mirthly::VideoViewController>();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  net.respondOnce("POST", "/video", listAnswer(videoRecords(1, held)));
  mirthly::TableViewPullRefresh::startPullDownAnimate(*screen->tableView());
  home.advance(1);
  window->layoutPass();
  long next = held + 1;
  for (auto _ : state) {
    state.PauseTiming();
    net.respondOnce("POST", "/video", listAnswer(videoRecords(next, 10)));
    next += 10;
    state.ResumeTiming();
    screen->loadMoreData();
    home.advance(0);
    window->layoutPass();
  }
  if (screen->dataArray().size() != static_cast<size_t>(next - 1))
    state.SkipWithError("pages lost");
  state.SetComplexityN(held);
}
BENCHMARK(BM_PageIntoLongList)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(4500)
    ->Complexity(benchmark::oN)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// One cold launch against `server` up to the first painted frame with recommend rows, waiting
// at most `turns` turns of the loop; setting up and tearing down are left out of the timing.
// How many records the recommend list then holds; none when no row showed.
std::optional<size_t> launchToFirstRows(benchmark::State& state,
                                        const mirthly::server::DemoServer& server, int turns) {
  state.PauseTiming();
  auto home = std::make_unique<kit::testing::TestHome>();
  resetApp();
  kit::Configuration::shared().reset();
  for (const char* key : {"api_host", "web_host", "image_host", "update_host"}) {
    kit::Configuration::shared().set(key, server.baseUrl());
  }
  mirthly::MirthlyManager::setApiHost(server.baseUrl());
  state.ResumeTiming();

  auto delegate = std::make_shared<mirthly::AppDelegate>();
  kit::Application::shared().setDelegate(delegate);
  kit::Application::shared().launch();
  home->advance(10);
  auto nav = std::dynamic_pointer_cast<kit::NavigationController>(
      delegate->window()->rootViewController());
  auto root = std::dynamic_pointer_cast<mirthly::ViewController>(nav->viewControllers().front());
  auto recommend = std::dynamic_pointer_cast<mirthly::ChannelFeedScreen>(
      root->containerVC()->childControllers().front());
  auto shown = [&] { return !recommend->tableView()->visibleCells().empty(); };
  for (int i = 0; i < turns && !shown(); ++i) {
    kit::RunLoop::main().runUntil([&] { return !recommend->dataArray().empty(); }, 0.005);
    home->advance(0.05);
    delegate->window()->layoutPass();
  }
  auto frame = kit::Renderer::render(*delegate->window());
  benchmark::DoNotOptimize(frame);
  std::optional<size_t> records;
  if (shown()) records = recommend->dataArray().size();

  state.PauseTiming();
  kit::Application::shared().setDelegate(nullptr);
  delegate.reset();
  resetApp();
  home.reset();
  state.ResumeTiming();
  return records;
}

// Launch to the first painted frame that shows recommend rows, against the demo server on
// loopback. The manual clock skips the splash and the refresh's start delays (time the app
// waits on purpose); what is measured is the app's own work and the network round trips.
void BM_ColdStartToFirstRecommendRows(benchmark::State& state) {
  mirthly::server::DemoServerOptions options;
  options.console = nullptr;
  mirthly::server::DemoServer server(options);
  if (!server.start()) {
    state.SkipWithError("demo server did not start");
    return;
  }
  for (auto _ : state) {
    if (!launchToFirstRows(state, server, 2000)) state.SkipWithError("no recommend rows");
  }
  server.stop();
}
BENCHMARK(BM_ColdStartToFirstRecommendRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same launch when the recommend answer holds N short records (39 bytes each, as a server
// that sends its whole catalogue would): the answer read, merged, cached and the table loaded
// up to the first painted frame with rows.
void BM_ColdStartToFirstRowsOfALongList(benchmark::State& state) {
  mirthly::server::DemoServerOptions options;
  options.console = nullptr;
  mirthly::server::DemoServer server(options);
  if (!server.start()) {
    state.SkipWithError("demo server did not start");
    return;
  }
  std::string body = R"({"Status":"y","List":[)";
  for (long id = 1; id <= state.range(0); ++id) {
    if (id > 1) body += ',';
    body += R"({"id":)" + std::to_string(100000 + id) + R"(,"type":2,"title":"段子"})";
  }
  body += "]}";
  httplib::Client control("127.0.0.1", server.port());
  const auto ruled = control.Post(
      "/__control", kit::Json{{"action", "notJson"}, {"path", "/home"}, {"body", body}}.dump(),
      "application/json");
  if (!ruled || ruled->status != 200) {
    state.SkipWithError("the long answer was not set up");
    return;
  }
  state.counters["answer_MB"] = static_cast<double>(body.size()) / 1e6;
  for (auto _ : state) {
    const auto records = launchToFirstRows(state, server, 20000);
    // A list holds at most its budget of records; the rest of the answer is let go.
    if (records != std::min(static_cast<size_t>(state.range(0)), mirthly::FeedList::kMaxRecords))
      state.SkipWithError("the long list did not arrive as far as it fits");
  }
  server.stop();
}
BENCHMARK(BM_ColdStartToFirstRowsOfALongList)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
