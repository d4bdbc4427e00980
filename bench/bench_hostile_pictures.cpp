// Pictures from a hostile image host in the picture rows and the photo viewer, release build:
// progressive JPEGs of 4096×4096 with 3,000 and 10,000 scans (a long picture: opened in the
// viewer, then saved) and GIFs of a 64×64 screen with 60 and 600 frames of 4096×4096 (tapped to
// play), and the GIF of a 4096×4096 screen with 5 frames of its size (58 KB) tapped to play, all
// from the disk cache. BM_HostileGifRows: that GIF loaded by three picture rows at once, as the
// picture tab shows them, until every row shows it (decodes: how many times it was decoded).
// Counters: the main thread's own CPU time from the touch until
// the viewer's page or the GIF shows (main_open_ms) and until the save has answered
// (main_save_ms), wall times beside them, and the process's peak memory (peak_MiB; run one case a
// process for it). BM_QuitWithQueuedDecodes: six 10,000-scan JPEGs loaded into views, the app
// quits while they decode (as the shell quits), and the time from the quit to the process's end.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <gif_lib.h>
#include <jpeglib.h>

#include "cells/GlimBrowserImageView.h"
#include "cells/GlimPhotoBrowser.h"
#include "cells/ImageTableViewCell.h"
#include "cells/RowPart.h"
#include "kit/foundation/Values.h"
#include "kit/media/ImageCache.h"
#include "kit/media/ImageData.h"
#include "kit/media/ImageLoader.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TouchDriver.h"
#include "kit/ui/Window.h"
#if __has_include("kit/media/ImageDecodeQueue.h")
#include "kit/media/ImageDecodeQueue.h"
#define HAS_DECODE_QUEUE 1
#endif

namespace {

using Clock = std::chrono::steady_clock;
const std::string kHost = "http://127.0.0.1:9";

// A flat grey progressive JPEG whose last scan (a few bytes: one run of empty blocks) is
// repeated until it has `scans` scans.
std::string hostileJpeg(int side, int scans) {
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = c.image_height = static_cast<JDIMENSION>(side);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(side), 128);
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  const std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  const std::string sos("\xFF\xDA", 2);
  int count = 0;
  for (size_t at = jpeg.find(sos); at != std::string::npos; at = jpeg.find(sos, at + 2)) ++count;
  const size_t last = jpeg.rfind(sos);
  const size_t end = jpeg.rfind(std::string("\xFF\xD9", 2));
  std::string out = jpeg.substr(0, end);
  const std::string scan = jpeg.substr(last, end - last);
  for (int i = count; i < scans; ++i) out += scan;
  return out + jpeg.substr(end);
}

int appendGif(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// A GIF of a `screen`² logical screen and `frames` solid frames of `frame`².
std::string hostileGif(int screen, int frame, int frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, appendGif, &error);
  EGifSetGifVersion(gif, true);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, screen, screen, 2, 0, map);
  GifFreeMapObject(map);
  std::vector<GifPixelType> row(static_cast<size_t>(frame));
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, 10, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, frame, frame, false, nullptr);
    std::fill(row.begin(), row.end(), static_cast<GifPixelType>(f % 3));
    for (int y = 0; y < frame; ++y) EGifPutLine(gif, row.data(), frame);
  }
  EGifCloseFile(gif, &error);
  return out;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024;
}

template <class T>
std::shared_ptr<T> findIn(const std::shared_ptr<kit::View>& root,
                          const std::function<bool(const T&)>& matches = {}) {
  if (auto hit = std::dynamic_pointer_cast<T>(root); hit && (!matches || matches(*hit))) return hit;
  for (const auto& child : root->subviews()) {
    if (auto hit = findIn<T>(child, matches)) return hit;
  }
  return nullptr;
}

// Lets the main loop run until `done`, in real time (decodes answer from other threads).
template <class Done>
bool runUntil(kit::TouchDriver& finger, Done done, double seconds = 600) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && Clock::now() < deadline) {
    finger.wait(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

struct Case {
  const char* name;
  bool gif;
  std::function<std::string()> bytes;
};

const Case kCases[] = {
    {"jpeg-3000-scans", false, [] { return hostileJpeg(4096, 3000); }},
    {"jpeg-10000-scans", false, [] { return hostileJpeg(4096, 10000); }},
    {"gif-60-frames", true, [] { return hostileGif(64, 4096, 60); }},
    {"gif-600-frames", true, [] { return hostileGif(64, 4096, 600); }},
    {"gif-4096-screen-5-frames", true, [] { return hostileGif(4096, 4096, 5); }},
};

void BM_HostilePictureOnTheMainThread(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  state.SetLabel(c.name);
  kit::testing::TestHome home;
  kit::Screen::main().setSize({375, 667});
  kit::Configuration::shared().set("image_host", kHost);
  mirthly::GlimPhotoBrowser::registerAsOpener();
  const std::string path = c.gif ? "/hostile.gif" : "/hostile.jpg";
  kit::ImageLoader::shared().cache().storeImageDataToDisk(c.bytes(), kHost + path);
  kit::ImageLoader::Suspension noListLoads;  // the row's own still stays its placeholder
  const double baseline = peakMiB();
  for (auto _ : state) {
    auto window = kit::Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    auto cell = mirthly::ImageTableViewCell::create(kit::TableViewCellStyle::Default, "cell");
    cell->setFrame({0, 0, 375, 667});
    window->addSubview(cell);
    // A GIF of the screen's shape; a still picture tall enough to open the viewer.
    cell->setItem(kit::makeRecord(kit::Json{{"Img_Url", path},
                                            {"Img_Width", 100},
                                            {"Img_Height", c.gif ? 100 : 400},
                                            {"Img_ID", 1},
                                            {"Img_Content", "x"},
                                            {"Img_ShareCount", "1"}}));
    window->layoutPass();
    auto box = std::dynamic_pointer_cast<kit::ImageView>(
        cell->contentView()->viewWithTag(mirthly::kRowMedia));
    kit::TouchDriver finger(*window);
    double cpu = threadCpuMs();
    auto wall = Clock::now();
    finger.tap(*box);
    bool shown = false;
    std::shared_ptr<mirthly::GlimPhotoBrowser> browser;
    if (c.gif) {
      shown = runUntil(finger, [&] { return box->image() && box->image()->isAnimated(); });
    } else {
      browser = findIn<mirthly::GlimPhotoBrowser>(window);
      auto page = browser ? findIn<mirthly::GlimBrowserImageView>(browser) : nullptr;
      shown = page && runUntil(finger, [&] { return !page->isLoading(); });
    }
    state.counters["main_open_ms"] = threadCpuMs() - cpu;
    state.counters["open_wall_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
    state.counters["played_or_shown"] = shown;
    if (browser) {
      finger.wait(0.5);
      std::shared_ptr<kit::Button> save;
      for (const auto& child : browser->subviews()) {
        auto b = std::dynamic_pointer_cast<kit::Button>(child);
        if (b && b->frame().origin == kit::Point{5, 667 - 40}) save = b;
      }
      cpu = threadCpuMs();
      wall = Clock::now();
      if (save) finger.tap(*save);
      const bool answered = runUntil(finger, [&] {
        return findIn<kit::Label>(window, [](const kit::Label& label) {
                 return label.text() == mirthly::GlimPhotoBrowser::kSaved ||
                        label.text() == mirthly::GlimPhotoBrowser::kSaveFailed;
               }) != nullptr;
      });
      state.counters["main_save_ms"] = threadCpuMs() - cpu;
      state.counters["save_wall_ms"] =
          std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
      state.counters["saved"] =
          answered && findIn<kit::Label>(window, [](const kit::Label& label) {
                        return label.text() == mirthly::GlimPhotoBrowser::kSaved;
                      }) != nullptr;
    }
    cell->removeFromSuperview();
  }
  state.counters["peak_MiB"] = peakMiB();
  state.counters["peak_added_MiB"] = peakMiB() - baseline;
}
BENCHMARK(BM_HostilePictureOnTheMainThread)->DenseRange(0, 4)->Iterations(1)->UseRealTime();

void BM_HostileGifRows(benchmark::State& state) {
  kit::testing::TestHome home;
  kit::Screen::main().setSize({375, 667});
  kit::Configuration::shared().set("image_host", kHost);
  const std::string gif = hostileGif(4096, 4096, 5);
  kit::ImageLoader::shared().cache().storeImageDataToDisk(gif, kHost + "/rows.gif");
  auto decodes = std::make_shared<std::atomic<int>>(0);
  kit::setImageDecodeObserverForTesting([gif, decodes](std::string_view bytes) {
    if (bytes == gif) ++*decodes;
  });
  const double baseline = peakMiB();
  for (auto _ : state) {
    auto window = kit::Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    std::vector<std::shared_ptr<kit::ImageView>> boxes;
    for (int i = 0; i < 3; ++i) {
      auto cell = mirthly::ImageTableViewCell::create(kit::TableViewCellStyle::Default, "cell");
      cell->setFrame({0, 200.0 * i, 375, 200});
      window->addSubview(cell);
      cell->setItem(kit::makeRecord(kit::Json{{"Img_Url", "/rows.gif"},
                                              {"Img_Width", 100},
                                              {"Img_Height", 100},
                                              {"Img_ID", i + 1},
                                              {"Img_Content", "x"},
                                              {"Img_ShareCount", "1"}}));
      boxes.push_back(std::dynamic_pointer_cast<kit::ImageView>(
          cell->contentView()->viewWithTag(mirthly::kRowMedia)));
    }
    window->layoutPass();
    kit::TouchDriver finger(*window);
    const double cpu = threadCpuMs();
    const auto wall = Clock::now();
    const bool shown = runUntil(finger, [&] {
      return std::all_of(boxes.begin(), boxes.end(), [](const auto& box) { return box->image(); });
    });
    state.counters["main_ms"] = threadCpuMs() - cpu;
    state.counters["wall_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
    state.counters["shown"] = shown;
  }
  kit::setImageDecodeObserverForTesting({});
  state.counters["decodes"] = decodes->load();
  state.counters["peak_MiB"] = peakMiB();
  state.counters["peak_added_MiB"] = peakMiB() - baseline;
}
BENCHMARK(BM_HostileGifRows)->Iterations(1)->UseRealTime();

// The flag that makes this program the quitting app of BM_QuitWithQueuedDecodes, followed by the
// pipe's writing end.
constexpr const char* kQuitChildFlag = "--quit-with-queued-decodes";

// The quitting app: six hostile JPEGs loaded into views, the quit once they decode. It runs in a
// process started afresh (fork and exec), since a forked copy of this one would inherit the
// decode threads' locks of earlier cases without their threads and wait on them forever.
int quitWithQueuedDecodes(int ready) {
  kit::testing::TestHome home;
  const std::string bytes = hostileJpeg(4096, 10000);
  std::vector<std::shared_ptr<kit::ImageView>> views;
  for (int i = 0; i < 6; ++i) {
    const std::string url = kHost + "/q" + std::to_string(i) + ".jpg";
    kit::ImageLoader::shared().cache().storeImageDataToDisk(bytes, url);
    auto view = kit::ImageView::create();
    kit::ImageLoader::shared().loadImage(view, "image", url, nullptr, 0,
                                         [](const kit::ImagePtr&) {});
    views.push_back(view);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the decodes are under way
  const char quit = 'q';
  (void)!write(ready, &quit, 1);
#ifdef HAS_DECODE_QUEUE
  kit::ImageDecodeQueue::shared().stop();
#endif
  std::exit(0);
}

void BM_QuitWithQueuedDecodes(benchmark::State& state) {
  for (auto _ : state) {
    int ready[2];
    if (pipe(ready) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const std::string fd = std::to_string(ready[1]);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      execl("/proc/self/exe", "bench_hostile_pictures", kQuitChildFlag, fd.c_str(), nullptr);
      _exit(127);
    }
    close(ready[1]);
    char quit = 0;
    const bool quitting = read(ready[0], &quit, 1) == 1;
    const auto start = Clock::now();
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    if (!quitting || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the quitting app did not run to its end");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["quit_to_end_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
}
BENCHMARK(BM_QuitWithQueuedDecodes)->Iterations(1)->UseManualTime();

}  // namespace

// The benchmarks' main, and the quitting app of BM_QuitWithQueuedDecodes when started as one.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kQuitChildFlag)
    return quitWithQueuedDecodes(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
