// A launch over a home that earlier runs killed in the middle of their writes left full of
// temporary copies: from the launch to the window's first painted frame (the splash cover), and
// how long the sweep of those copies then takes on its background thread.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "common/MirthlyManager.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/render/Renderer.h"
#include "kit/services/Configuration.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/SharedStateScope.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

namespace {

namespace fs = std::filesystem;

// `count` empty files named as atomic writes name their temporary copies, in the image cache's
// folder, as a run killed again and again in the middle of saving pictures would leave them.
void leaveCopies(const fs::path& folder, long count) {
  fs::create_directories(folder);
  for (long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, ".%08lx.a%05ld", static_cast<unsigned long>(i), i % 100000);
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
}

size_t filesIn(const fs::path& folder) {
  std::error_code ec;
  size_t n = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

void BM_LaunchToFirstFrameOverLeftovers(benchmark::State& state) {
  const long copies = state.range(0);
  double sweepSeconds = 0;
  size_t leftAtFirstFrame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Every launch in a process as new as a test's.
    auto fresh = std::make_unique<kit::testing::SharedStateScope>();
    auto home = std::make_unique<kit::testing::TestHome>();
    auto net = std::make_unique<kit::testing::FakeTransport>();
    net->respondJson("POST", "/Info/IsShowInfo", {{"Status", "y"}, {"IsShow", false}});
    net->respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", "share.test"}});
    kit::Configuration::shared().set("update_host", "http://update.test");
    mirthly::MirthlyManager::setApiHost("http://api.test");
    kit::PhotoAlbum::shared().setFolder(home->path() / "Pictures");
    const fs::path folder = kit::paths::caches() / "images";
    leaveCopies(folder, copies);
    state.ResumeTiming();

    auto delegate = std::make_shared<mirthly::AppDelegate>();
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().launch();
    auto frame = kit::Renderer::render(*delegate->window());
    benchmark::DoNotOptimize(frame);

    state.PauseTiming();
    leftAtFirstFrame = filesIn(folder);
    const auto sweepStart = std::chrono::steady_clock::now();
    home->advance(0);  // the work asked for after the first frame starts
    kit::dispatch::global().waitIdle();
    sweepSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sweepStart).count();
    if (filesIn(folder) != 0) state.SkipWithError("copies left after the sweep");
    kit::Application::shared().setDelegate(nullptr);
    delegate.reset();
    net.reset();
    home.reset();
    fresh.reset();
    state.ResumeTiming();
  }
  state.counters["left_at_first_frame"] = static_cast<double>(leftAtFirstFrame);
  state.counters["sweep_s"] = sweepSeconds;
}
BENCHMARK(BM_LaunchToFirstFrameOverLeftovers)
    ->Arg(0)
    ->Arg(200000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
