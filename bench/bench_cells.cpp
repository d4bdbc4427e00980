// Content rows in a list, as the recommend feed shows them: a 750×1334 frame of ten mixed rows
// (jokes, pictures, video and article covers, tags, decoded pictures from the image cache)
// painted beside a blank frame of the same size as the floor; 1,000 mixed records scrolled by
// 100 drags, every reused row filled again through setItem and laid out by its rules; and the
// row heights of those 1,000 records measured afresh.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "cells/MyTableViewCell.h"
#include "common/AppConfiguration.h"
#include "kit/foundation/Bundle.h"
#include "kit/layout/RowHeights.h"
#include "kit/media/ImageLoader.h"
#include "kit/render/Renderer.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/ScaledImageCache.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

// A picture as the loader decodes one from the image host: one pixel per point.
kit::ImagePtr picture(kit::Size size, kit::Color a, kit::Color b) {
  kit::ImageContext ctx(size, true, 1);
  auto& c = ctx.context();
  for (int i = 0; i < 8; ++i) {
    c.setFillColor(a.interpolate(b, i / 7.0));
    c.fillRect({0, size.height * i / 8, size.width, size.height / 8 + 1});
  }
  return ctx.image();
}

// The bundle built beside the benchmarks (named images, the avatar placeholder).
void useBuiltBundle() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const auto assets = exe.parent_path().parent_path() / "assets";
  if (std::filesystem::exists(assets)) kit::Bundle::main().setRoot(assets);
}

// Mixed records of every type; their pictures and avatars wait in the memory cache, decoded,
// as they do once a feed has shown them, with `density` pixels per point of the record's size
// (a real image host sends pictures larger than their boxes).
std::vector<kit::Json> mixedRecords(size_t count, double density = 1) {
  const std::string host = mirthly::AppConfiguration::imageHost();
  auto& cache = kit::ImageLoader::shared().cache();
  cache.storeImageInMemory(
      picture({40, 40}, kit::Color::fromRGB(255, 110, 39), kit::Color::white()),
      host + "/avatar.jpg");
  cache.storeImageInMemory(picture({480 * density, 360 * density}, kit::Color::fromRGB(40, 80, 160),
                                   kit::Color::white()),
                           host + "/picture.jpg");
  cache.storeImageInMemory(
      picture({640 * density, 297 * density}, kit::Color::fromRGB(20, 30, 60), kit::Color::gray()),
      host + "/cover.jpg");
  const char* jokes[] = {
      "今天去面试，面试官问我有什么特长。我说我特别能坚持。他说那你先在门口站一会儿吧。",
      "老板说下班前开个五分钟的短会", "周一早上的我，表情管理已经彻底失败"};
  std::vector<kit::Json> records;
  for (size_t i = 0; i < count; ++i) {
    kit::Json r = {{"id", i},
                   {"membername", "演示用户" + std::to_string(i % 7)},
                   {"membericon", "/avatar.jpg"},
                   {"time", "/Date(1428998400000+0800)/"},
                   {"title", jokes[i % 3]},
                   {"upcount", 10 + i},
                   {"downcount", i % 4},
                   {"commentcount", i % 9},
                   {"sharecount", i % 5},
                   {"isShowAd", (i + 1) % 5 == 0 ? 1 : 0}};
    switch (i % 4) {
      case 0:
        r["propType"] = "段子";
        break;
      case 1:
        r["propType"] = "图片";
        r["bigimg"] = "/picture.jpg";
        r["width"] = 480;
        r["height"] = 360;
        break;
      case 2:
        r["propType"] = "视频";
        r["bigimg"] = "/cover.jpg";
        break;
      default:
        r["propType"] = "文章";
        r["bigimg"] = "/cover.jpg";
        break;
    }
    if (i % 3 == 0) {
      r["propTagList"] = {{{"Tag_ID", 1}, {"Tag_Key", "冷笑话"}},
                          {{"Tag_ID", 2}, {"Tag_Key", "段子手"}}};
    }
    records.push_back(std::move(r));
  }
  return records;
}

// A table that times its own layout passes (placing rows, filling reused ones, laying them out).
class TimedTable : public kit::TableView {
 public:
  using kit::TableView::TableView;
  void layoutSubviews() override {
    const auto start = Clock::now();
    kit::TableView::layoutSubviews();
    spent += Clock::now() - start;
    ++frames;
  }
  Clock::duration spent{};
  long frames = 0;
};

// The recommend feed's table side: rows of MyTableViewCell measured by the layout helper.
class Feed : public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  std::vector<kit::Record> records;
  long fills = 0;

  long numberOfRowsInSection(kit::TableView& table, long) override {
    kit::RowHeights::of(table).startWithCellClass<mirthly::MyTableViewCell>(375);
    return static_cast<long>(records.size());
  }
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& table,
                                                            const kit::IndexPath& path) override {
    auto cell = std::static_pointer_cast<mirthly::MyTableViewCell>(
        table.dequeueReusableCellWithIdentifier("cell"));
    cell->setItem(records[static_cast<size_t>(path.row)]);
    cell->setTag(static_cast<int>(path.row));
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    ++fills;
    return cell;
  }
  bool heightForRowAtIndexPath(kit::TableView& table, const kit::IndexPath& path,
                               double& height) override {
    height = kit::RowHeights::of(table).heightForRow(path, records[static_cast<size_t>(path.row)],
                                                     "item");
    return true;
  }
};

struct FeedWindow {
  kit::testing::TestHome home;
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<TimedTable> table = std::make_shared<TimedTable>(kit::Rect{0, 0, 375, 667});
  std::shared_ptr<Feed> feed = std::make_shared<Feed>();

  explicit FeedWindow(size_t count, double density = 1) {
    useBuiltBundle();
    kit::Configuration::shared().set("image_host", "http://images.bench.invalid");
    for (auto& r : mixedRecords(count, density))
      feed->records.push_back(kit::makeRecord(std::move(r)));
    window->makeKeyAndVisible();
    table->setBackgroundColor(kit::Color::fromRGB(238, 238, 238));
    table->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    table->registerClass<mirthly::MyTableViewCell>("cell");
    table->setDataSource(feed);
    table->setDelegate(feed);
    window->addSubview(table);
    table->reloadData();
    window->layoutPass();
  }
};

void BM_MixedRowsFrame(benchmark::State& state) {
  FeedWindow feed(10);
  kit::RenderOptions options;
  options.time = 0;
  for (auto _ : state) {
    auto image = kit::Renderer::render(*feed.window, options);
    benchmark::DoNotOptimize(image);
  }
  state.counters["visible_rows"] = static_cast<double>(feed.table->visibleCells().size());
}
BENCHMARK(BM_MixedRowsFrame)->Unit(benchmark::kMillisecond);

// The same frame with pictures of twice the pixels of their boxes: each is scaled once and kept,
// and every frame copies the scaled pixels.
void BM_MixedRowsFrameLargePictures(benchmark::State& state) {
  FeedWindow feed(10, 2);
  kit::RenderOptions options;
  options.time = 0;
  for (auto _ : state) {
    auto image = kit::Renderer::render(*feed.window, options);
    benchmark::DoNotOptimize(image);
  }
  state.counters["scaled_copies"] =
      static_cast<double>(kit::ScaledImageCache::shared().entryCount());
  state.counters["scaled_MiB"] =
      static_cast<double>(kit::ScaledImageCache::shared().byteCount()) / (1 << 20);
}
BENCHMARK(BM_MixedRowsFrameLargePictures)->Unit(benchmark::kMillisecond);

void BM_BlankFrame(benchmark::State& state) {
  kit::testing::TestHome home;
  auto window = kit::Window::create({0, 0, 375, 667});
  window->setBackgroundColor(kit::Color::fromRGB(238, 238, 238));
  window->makeKeyAndVisible();
  kit::RenderOptions options;
  options.time = 0;
  for (auto _ : state) {
    auto image = kit::Renderer::render(*window, options);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_BlankFrame)->Unit(benchmark::kMillisecond);

void BM_ScrollThousandMixedRows100Drags(benchmark::State& state) {
  FeedWindow feed(1000);
  kit::testing::TouchDriver driver(*feed.window);
  Clock::duration spent{};
  long frames = 0;
  long fills = 0;
  for (auto _ : state) {
    feed.table->spent = {};
    feed.table->frames = 0;
    feed.feed->fills = 0;
    feed.table->setContentOffset({0, 0});
    for (int i = 0; i < 100; ++i) {
      const double dy = i % 5 == 4 ? 300 : -500;
      driver.drag({200, dy < 0 ? 600.0 : 100.0}, {0, dy}, 0.25, {0, dy * 3});
      driver.wait(0.5);
    }
    spent += feed.table->spent;
    frames += feed.table->frames;
    fills += feed.feed->fills;
  }
  const double seconds = std::chrono::duration<double>(spent).count();
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / state.iterations());
  state.counters["rows_filled"] =
      benchmark::Counter(static_cast<double>(fills) / state.iterations());
  state.counters["fill_layout_us_per_frame"] =
      benchmark::Counter(frames ? seconds * 1e6 / frames : 0);
  state.counters["fill_layout_us_per_row_filled"] =
      benchmark::Counter(fills ? seconds * 1e6 / static_cast<double>(fills) : 0);
  state.counters["cells_alive"] = static_cast<double>(feed.table->visibleCells().size());
}
BENCHMARK(BM_ScrollThousandMixedRows100Drags)->Unit(benchmark::kMillisecond);

void BM_MeasureThousandMixedRows(benchmark::State& state) {
  FeedWindow feed(1000);
  for (auto _ : state) {
    // Fresh copies: the helper keeps heights per record, as a refreshed list brings new ones.
    for (auto& record : feed.feed->records) record = kit::mutableCopy(record);
    feed.table->reloadData();
    benchmark::DoNotOptimize(feed.table->contentSize());
  }
}
BENCHMARK(BM_MeasureThousandMixedRows)->Unit(benchmark::kMillisecond);

}  // namespace
