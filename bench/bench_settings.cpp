// The settings screen's file work: measuring the Caches folder (done on the main thread each
// time the cache row is built) and emptying it item by item (on a background queue).
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "account/CacheCleaner.h"
#include "kit/foundation/FileManager.h"

namespace {

namespace fs = std::filesystem;

// A Caches folder as the image loader leaves it: one flat folder of picture files, plus a few
// article bodies beside it.
fs::path fillCaches(const fs::path& folder, long pictures) {
  const std::string bytes(1024, 'x');
  kit::files::createDirectories(folder / "ImageCache");
  // Plain writes: these files were written long before the clean-up, so their flushes are no
  // part of it.
  for (long i = 0; i < pictures; ++i)
    std::ofstream(folder / "ImageCache" / (std::to_string(i) + ".img")) << bytes;
  for (int i = 0; i < 10; ++i)
    std::ofstream(folder / (std::to_string(1000 + i) + ".html")) << bytes;
  return folder;
}

fs::path scratchFolder() {
  std::random_device rd;
  return fs::temp_directory_path() / ("mirthly-bench-caches-" + std::to_string(rd()));
}

void BM_MeasureCaches(benchmark::State& state) {
  const fs::path folder = fillCaches(scratchFolder(), state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(mirthly::CacheCleaner::folderSizeAtPath(folder));
  fs::remove_all(folder);
}
BENCHMARK(BM_MeasureCaches)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CleanCaches(benchmark::State& state) {
  const fs::path folder = scratchFolder();
  long texts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fillCaches(folder, state.range(0));
    state.ResumeTiming();
    const auto result = mirthly::CacheCleaner(folder).deleteCache(
        [&texts](const std::string& text) { texts += static_cast<long>(text.size()); });
    benchmark::DoNotOptimize(result);
  }
  benchmark::DoNotOptimize(texts);
  fs::remove_all(folder);
}
BENCHMARK(BM_CleanCaches)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
