// Scrolling a long list: a 10,000-row table of variable row heights dragged and flung 100 times
// by the touch driver on the manual clock. Reports the time the table spends laying out its
// rows per frame (the work done on each scroll step), and the rows' reload.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

// A table that times its own layout passes.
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

// Rows of 40 to 129 points with a label and a hairline each, as feed rows have.
class Rows : public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  explicit Rows(size_t count) {
    for (size_t i = 0; i < count; ++i) heights.push_back(40 + static_cast<double>((i * 37) % 90));
  }
  long numberOfRowsInSection(kit::TableView&, long) override {
    return static_cast<long>(heights.size());
  }
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& table,
                                                            const kit::IndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) {
      cell = kit::TableViewCell::create(kit::TableViewCellStyle::Default, "cell");
      auto label = kit::Label::create({15, 10, 345, 20});
      label->setTag(1);
      cell->contentView()->addSubview(label);
      auto line = kit::View::create({0, 0, 375, 0.5});
      line->setTag(2);
      cell->contentView()->addSubview(line);
    }
    cell->setTag(static_cast<int>(path.row));
    const double h = heights[path.row];
    cell->contentView()->viewWithTag(2)->setFrame({0, h - 0.5, 375, 0.5});
    return cell;
  }
  bool heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath& path,
                               double& height) override {
    height = heights[path.row];
    return true;
  }
  std::vector<double> heights;
};

void BM_TableScroll10kRows100Drags(benchmark::State& state) {
  kit::testing::TestHome home;
  auto window = kit::Window::create({0, 0, 375, 667});
  window->makeKeyAndVisible();
  auto rows = std::make_shared<Rows>(10000);
  auto table = std::make_shared<TimedTable>(kit::Rect{0, 0, 375, 667});
  table->setDataSource(rows);
  table->setDelegate(rows);
  window->addSubview(table);
  table->reloadData();
  window->layoutPass();
  kit::testing::TouchDriver driver(*window);

  Clock::duration spent{};
  long frames = 0;
  for (auto _ : state) {
    table->spent = {};
    table->frames = 0;
    table->setContentOffset({0, 0});
    for (int i = 0; i < 100; ++i) {
      // Mostly downwards, every fifth drag back up a little; each a flick that decelerates.
      const double dy = i % 5 == 4 ? 300 : -500;
      driver.drag({200, dy < 0 ? 600.0 : 100.0}, {0, dy}, 0.25, {0, dy * 3});
      driver.wait(0.5);
    }
    spent += table->spent;
    frames += table->frames;
    benchmark::DoNotOptimize(table->contentOffset());
  }
  const double seconds = std::chrono::duration<double>(spent).count();
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / state.iterations());
  state.counters["layout_us_per_frame"] = benchmark::Counter(frames ? seconds * 1e6 / frames : 0);
  state.counters["visible_cells"] = static_cast<double>(table->visibleCells().size());
}
BENCHMARK(BM_TableScroll10kRows100Drags)->Unit(benchmark::kMillisecond);

void BM_TableReload10kRows(benchmark::State& state) {
  kit::testing::TestHome home;
  auto rows = std::make_shared<Rows>(10000);
  auto table = kit::TableView::create({0, 0, 375, 667});
  table->setDataSource(rows);
  table->setDelegate(rows);
  for (auto _ : state) {
    table->reloadData();
    benchmark::DoNotOptimize(table->contentSize());
  }
}
BENCHMARK(BM_TableReload10kRows)->Unit(benchmark::kMicrosecond);

}  // namespace
