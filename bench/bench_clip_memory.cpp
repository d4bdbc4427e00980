// What a clip costs the app before it is shown or refused, with real GStreamer pipelines (no
// audio), played from files until they end or fail:
//
// - BM_ClipPeakMemory/N: the peak resident memory the clip adds (`peak_added_MB`), whether it was
//   refused (`refused`), and the main thread's time to let go of its player (`let_go_ms`). The
//   clips: H.264 (hand-made: a grey key frame and frames that repeat it) at 320x176, 1920x1080,
//   3840x2160 and 4096x4096, H.264 in a 320x176 Matroska file whose decoder configuration
//   declares 16,000 x 16,000, and VP9 (vp9enc) at 320x176 and with key frames rewritten to declare
//   16,000 x 16,000.
// - BM_LetGoOfAPlayingClip: the main thread's time to let go of a player while its 1920x1080
//   H.264 clip plays (the pipeline stopped, its decoder's threads joined, wherever that happens).

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "kit/foundation/RunLoop.h"
#include "kit/media/VideoPlayer.h"
#include "kit/testing/TestClips.h"
#include "kit/testing/TestHome.h"

namespace {

using kit::testing::TestClips;

long long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
  }
  return -1;
}

std::string h264(int width, int height, long long declared = 0) {
  TestClips::H264 clip;
  clip.width = width;
  clip.height = height;
  clip.frames = 30;
  clip.configurationWidth = clip.configurationHeight = declared;
  return TestClips::h264(clip).value_or("");
}

struct Clip {
  const char* name;
  std::string bytes;
};

const Clip& clip(long long which) {
  static const Clip clips[] = {
      {"H.264 320x176", h264(320, 176)},
      {"H.264 1920x1080", h264(1920, 1080)},
      {"H.264 3840x2160", h264(3840, 2160)},
      {"H.264 4096x4096", h264(4096, 4096)},
      {"H.264 320x176 declaring 16000x16000", h264(320, 176, 16000)},
      {"VP9 320x176", TestClips::vp9(320, 176, 30, 0, 0).value_or("")},
      {"VP9 320x176 declaring 16000x16000",
       TestClips::vp9(320, 176, 30, 16000, 16000).value_or("")},
  };
  return clips[which];
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_ClipPeakMemory(benchmark::State& state) {
  kit::testing::TestHome home;
  const Clip& c = clip(state.range(0));
  if (c.bytes.empty()) {
    state.SkipWithError("no clip");
    return;
  }
  state.SetLabel(c.name);
  const auto path = home.path() / "clip.mkv";
  std::ofstream(path, std::ios::binary) << c.bytes;
  double added = 0;
  double letGo = 0;
  bool refused = false;
  for (auto _ : state) {
    state.PauseTiming();
    kit::VideoPlayer::awaitTeardowns(-1);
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
        120);
    refused = player->state() == kit::VideoPlayer::State::Failed;
    const auto start = std::chrono::steady_clock::now();
    player.reset();
    letGo = millisecondsSince(start);
    kit::VideoPlayer::awaitTeardowns(-1);
    state.PauseTiming();
    added = double(statusKilobytes("VmHWM:") - before) * 1024 / 1e6;
    state.ResumeTiming();
  }
  state.counters["peak_added_MB"] = added;
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["let_go_ms"] = letGo;
}
BENCHMARK(BM_ClipPeakMemory)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LetGoOfAPlayingClip(benchmark::State& state) {
  kit::testing::TestHome home;
  const Clip& c = clip(1);
  const auto path = home.path() / "clip.mkv";
  std::ofstream(path, std::ios::binary) << c.bytes;
  for (auto _ : state) {
    state.PauseTiming();
    auto player = kit::VideoPlayer::create();
    player->open("file://" + path.string());
    player->play();
    kit::RunLoop::main().runUntil([&] { return player->framesShown() > 3; }, 60);
    state.ResumeTiming();
    player.reset();
    state.PauseTiming();
    kit::VideoPlayer::awaitTeardowns(-1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LetGoOfAPlayingClip)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
