#include "kit/ui/TableView.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Button.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using testing::TouchDriver;

class CountingCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  int reuses = 0;
  void prepareForReuse() override {
    TableViewCell::prepareForReuse();
    ++reuses;
  }
};

// Rows of given heights in one or more sections; every cell has a button on its right.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::vector<double>> heights;
  int cellsMade = 0;
  int cellRequests = 0;
  std::vector<IndexPath> selected;
  std::vector<IndexPath> buttonTaps;
  std::map<long, double> headerHeights;

  long numberOfSectionsInTableView(TableView&) override {
    return static_cast<long>(heights.size());
  }
  long numberOfRowsInSection(TableView&, long section) override {
    return static_cast<long>(heights[section].size());
  }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                       const IndexPath& path) override {
    ++cellRequests;
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) {
      ++cellsMade;
      cell = std::make_shared<CountingCell>(TableViewCellStyle::Default, "row");
    }
    if (!cell->contentView()->viewWithTag(1)) {
      auto button = std::make_shared<Button>(Rect{300, 5, 60, 30});
      button->setTag(1);
      cell->contentView()->addSubview(button);
    }
    cell->setTag(static_cast<int>(path.row));
    auto button = std::static_pointer_cast<Button>(cell->contentView()->viewWithTag(1));
    button->removeTargets();
    button->addTarget([this, path](Control&) { buttonTaps.push_back(path); },
                      ControlEventTouchUpInside);
    return cell;
  }
  bool heightForRowAtIndexPath(TableView&, const IndexPath& path, double& height) override {
    height = heights[path.section][path.row];
    return true;
  }
  std::shared_ptr<View> viewForHeaderInSection(TableView&, long section) override {
    auto view = View::create();
    view->setTag(static_cast<int>(100 + section));
    return view;
  }
  bool heightForHeaderInSection(TableView&, long section, double& height) override {
    auto it = headerHeights.find(section);
    if (it == headerHeights.end()) return false;
    height = it->second;
    return true;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
    selected.push_back(path);
  }
};

class TableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    table = TableView::create({0, 0, 375, 667});
    table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    window->addSubview(table);
  }
  void show(std::vector<std::vector<double>> heights) {
    rows->heights = std::move(heights);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->reloadData();
    window->layoutPass();
  }
  // The visible rows must be exactly those that meet the viewport, in order, each where
  // rectForRowAtIndexPath says.
  void expectVisibleRowsFillTheViewport() {
    const double top = table->contentOffset().y;
    const double bottom = top + table->bounds().height();
    auto cells = table->visibleCells();
    auto paths = table->indexPathsForVisibleRows();
    ASSERT_EQ(cells.size(), paths.size());
    ASSERT_FALSE(cells.empty());
    for (size_t i = 0; i < cells.size(); ++i) {
      const Rect rect = table->rectForRowAtIndexPath(paths[i]);
      EXPECT_EQ(cells[i]->frame(), rect);
      EXPECT_LT(rect.y(), bottom);
      EXPECT_GT(rect.maxY(), top);
      if (i > 0) {
        EXPECT_EQ(table->rectForRowAtIndexPath(paths[i - 1]).maxY(), rect.y());
      }
    }
    EXPECT_LE(table->rectForRowAtIndexPath(paths.front()).y(), std::max(0.0, top));
    EXPECT_GE(table->rectForRowAtIndexPath(paths.back()).maxY(),
              std::min(bottom, table->contentSize().height));
  }

  testing::TestHome home;
  std::shared_ptr<Window> window;
  std::shared_ptr<TableView> table;
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

std::vector<double> variableHeights(size_t count) {
  std::vector<double> heights;
  for (size_t i = 0; i < count; ++i) heights.push_back(40 + static_cast<double>((i * 37) % 90));
  return heights;
}

TEST_F(TableViewTest, TenThousandRowsScrolledByADragMakeOnlyTheVisibleCells) {
  const auto heights = variableHeights(10000);
  show({heights});
  double total = 0;
  for (double h : heights) total += h;
  // Rows past the first thousand are counted at the average height until they are measured.
  EXPECT_NEAR(table->contentSize().height, total, total * 0.01);
  expectVisibleRowsFillTheViewport();
  const size_t onScreen = table->visibleCells().size();
  EXPECT_LE(onScreen, 667 / 40 + 2u);

  TouchDriver driver(*window);
  for (int i = 0; i < 5; ++i) driver.drag({200, 600}, {0, -500});
  driver.swipe({200, 600}, {0, -300});
  driver.wait(3);
  expectVisibleRowsFillTheViewport();
  EXPECT_GT(table->contentOffset().y, 2500);
  // A cell per row in view at most, plus the few that overlap while rows enter and leave.
  EXPECT_LE(rows->cellsMade, static_cast<int>(667 / 40 + 4));
  EXPECT_GT(rows->cellRequests, rows->cellsMade);

  table->setContentOffset({0, total - 667});
  expectVisibleRowsFillTheViewport();
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), (IndexPath{0, 9999}));
  EXPECT_EQ(table->contentSize().height, total);
}

// Heights of a long list are asked as rows come into view, never all at a reload; every row
// shown, and every row above it, stands where the exact heights put it, so scrolling never
// moves a row that was shown.
TEST_F(TableViewTest, ALongListMeasuresItsRowsAsTheyComeIntoViewAndNoShownRowMoves) {
  class CountingRows : public Rows {
   public:
    long asked = 0;
    bool heightForRowAtIndexPath(TableView& table, const IndexPath& path, double& height) override {
      ++asked;
      return Rows::heightForRowAtIndexPath(table, path, height);
    }
  };
  auto counting = std::make_shared<CountingRows>();
  rows = counting;
  // Short rows first, tall ones after: an estimate from the first rows is far off.
  std::vector<double> heights(1000, 40.0);
  for (int i = 0; i < 199000; ++i) heights.push_back(100 + (i * 53) % 200);
  std::vector<double> tops{0};
  for (double h : heights) tops.push_back(tops.back() + h);
  show({heights});
  EXPECT_LE(counting->asked, TableView::kRowsMeasuredAtReload + 20);
  expectVisibleRowsFillTheViewport();

  // Past the measured rows, by drags: each row in view sits at its exact place and stays there.
  table->setContentOffset({0, tops[990]});
  window->layoutPass();
  TouchDriver driver(*window);
  std::map<long, double> seen;
  for (int i = 0; i < 12; ++i) {
    driver.drag({200, 600}, {0, -400});
    expectVisibleRowsFillTheViewport();
    for (const auto& path : table->indexPathsForVisibleRows()) {
      const double y = table->cellForRowAtIndexPath(path)->frame().y();
      EXPECT_EQ(y, tops[static_cast<size_t>(path.row)]) << path.row;
      seen.emplace(path.row, y);
    }
  }
  for (const auto& [row, y] : seen) {
    EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).y(), y) << row;
  }
  EXPECT_GT(seen.rbegin()->first, 1000);
  EXPECT_LT(counting->asked, 1200) << "only the rows scrolled past are measured";

  // Anything that asks where a far row is gets its exact place.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 150000}).y(), tops[150000]);
  EXPECT_EQ(table->indexPathForRowAtPoint({10, tops[150000] + 1}), (IndexPath{0, 150000}));
  table->scrollToRowAtIndexPath({0, 199999}, TableViewScrollPosition::Bottom, false);
  expectVisibleRowsFillTheViewport();
  EXPECT_EQ(table->contentSize().height, tops.back());
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), (IndexPath{0, 199999}));
}

// A delegate whose records change while a height is asked reloads the table there: the layout
// pass that asked ends, and no cell or height is asked of a row the table no longer has.
TEST_F(TableViewTest, AReloadWhileAHeightIsAskedEndsTheLayoutThatAsked) {
  class ReloadingRows : public Rows {
   public:
    IndexPath reloadAt{0, TableView::kRowsMeasuredAtReload};
    bool reloaded = false;
    std::vector<IndexPath> strayAsks;
    bool has(const IndexPath& path) const {
      return path.section < static_cast<long>(heights.size()) &&
             path.row < static_cast<long>(heights[path.section].size());
    }
    bool heightForRowAtIndexPath(TableView& table, const IndexPath& path, double& height) override {
      if (!has(path)) {
        strayAsks.push_back(path);
        return false;
      }
      if (!reloaded && path == reloadAt) {
        reloaded = true;
        heights = {{50, 50, 50}};
        table.reloadData();
        height = 50;
        return true;
      }
      return Rows::heightForRowAtIndexPath(table, path, height);
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                         const IndexPath& path) override {
      if (!has(path)) strayAsks.push_back(path);
      return Rows::cellForRowAtIndexPath(table, path);
    }
  };
  auto reloading = std::make_shared<ReloadingRows>();
  rows = reloading;
  // The rows measured at the reload, then more: scrolled to where the first unmeasured one comes
  // into view, its height ask reloads the table with three rows.
  show({std::vector<double>(TableView::kRowsMeasuredAtReload + 100, 40.0)});
  table->setContentOffset({0, 40.0 * (TableView::kRowsMeasuredAtReload - 10)});
  window->layoutPass();
  ASSERT_TRUE(reloading->reloaded);
  EXPECT_TRUE(reloading->strayAsks.empty()) << reloading->strayAsks.size() << " stray asks";
  table->setContentOffset({0, 0});
  window->layoutPass();
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 3u);
  expectVisibleRowsFillTheViewport();
  EXPECT_TRUE(reloading->strayAsks.empty());
}

TEST_F(TableViewTest, DequeueGivesAFreeCellThenARegisteredNewOneElseNothing) {
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("row"), nullptr);
  table->registerClass<CountingCell>("row");
  auto made = table->dequeueReusableCellWithIdentifier("row");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->reuseIdentifier(), "row");
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("other"), nullptr);

  show({variableHeights(200)});
  auto first = table->cellForRowAtIndexPath({0, 0});
  ASSERT_NE(first, nullptr);
  table->setContentOffset({0, 3000});
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
  // The cell that left the view serves a row now in view, prepared for reuse.
  bool reused = false;
  for (const auto& cell : table->visibleCells()) reused = reused || cell == first;
  EXPECT_TRUE(reused);
  EXPECT_GE(std::static_pointer_cast<CountingCell>(first)->reuses, 1);
}

TEST_F(TableViewTest, ReloadAsksAgainAndMovesTheRows) {
  show({{50, 50, 50}});
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), (Rect{0, 100, 375, 50}));
  rows->heights[0][0] = 80;
  table->reloadRowsAtIndexPaths({{0, 0}});
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), (Rect{0, 130, 375, 50}));
  EXPECT_EQ(table->contentSize().height, 180);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->frame().y(), 130);

  rows->heights = {{30}};
  const auto generation = table->reloadGeneration();
  table->reloadData();
  EXPECT_GT(table->reloadGeneration(), generation);
  EXPECT_EQ(table->visibleCells().size(), 1u);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), nullptr);
  EXPECT_EQ(table->contentSize().height, 30);
}

TEST_F(TableViewTest, HeaderViewAndSectionsPlaceTheRows) {
  rows->headerHeights = {{1, 20}};
  auto header = View::create({0, 0, 100, 60});
  table->setTableHeaderView(header);
  show({{50, 50}, {40}});
  EXPECT_EQ(header->frame(), (Rect{0, 0, 375, 60}));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).y(), 60);
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).y(), 60 + 100 + 20);
  EXPECT_EQ(table->contentSize().height, 60 + 100 + 20 + 40);
  auto sectionHeader = table->headerViewForSection(1);
  ASSERT_NE(sectionHeader, nullptr);
  EXPECT_EQ(sectionHeader->frame(), (Rect{0, 160, 375, 20}));
  EXPECT_EQ(table->headerViewForSection(0), nullptr);

  // Measured again only when assigned again.
  header->setFrame({0, 0, 375, 10});
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).y(), 60);
  table->setTableHeaderView(header);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).y(), 10);
}

TEST_F(TableViewTest, ATapSelectsTheRowButATapOnAButtonInTheCellIsTheButtons) {
  show({{60, 60, 60}});
  TouchDriver driver(*window);
  driver.tap(Point{100, 90});
  EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, 1}}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
  table->deselectRowAtIndexPath({0, 1}, true);
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());

  auto button = table->cellForRowAtIndexPath({0, 2})->contentView()->viewWithTag(1);
  driver.tap(*button);
  EXPECT_EQ(rows->buttonTaps, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(rows->selected.size(), 1u);

  // A drag over the rows selects nothing.
  driver.drag({100, 90}, {0, -40});
  EXPECT_EQ(rows->selected.size(), 1u);
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isHighlighted());
}

TEST_F(TableViewTest, ARowIsShownOnlyWhereItMeetsTheViewport) {
  // Rows that end exactly at the top edge or start exactly at the bottom edge are out of view.
  table->setFrame({0, 0, 375, 600});
  show({std::vector<double>(20, 100)});
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 6u);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 6}), nullptr);
  table->setContentOffset({0, 200});
  window->layoutPass();
  const auto paths = table->indexPathsForVisibleRows();
  ASSERT_EQ(paths.size(), 6u);
  EXPECT_EQ(paths.front(), (IndexPath{0, 2}));
  EXPECT_EQ(paths.back(), (IndexPath{0, 7}));
  expectVisibleRowsFillTheViewport();
}

TEST_F(TableViewTest, ASectionHeaderFloatsAtTheTopUntilTheNextSectionPushesItUp) {
  rows->headerHeights = {{0, 20}, {1, 20}};
  show({std::vector<double>(5, 100), std::vector<double>(20, 100)});
  auto header = table->headerViewForSection(0);
  ASSERT_NE(header, nullptr);
  const struct {
    double offset;
    double headerY;
  } cases[] = {{0, 0}, {150, 150}, {480, 480}, {500, 500}, {510, 500}};  // section 0 ends at 520
  for (const auto& c : cases) {
    table->setContentOffset({0, c.offset});
    window->layoutPass();
    EXPECT_EQ(header->frame().y(), c.headerY) << "offset " << c.offset;
  }
  EXPECT_EQ(table->headerViewForSection(1)->frame().y(), 520) << "below the floating one";
}

TEST_F(TableViewTest, ATouchReleasedOverAnotherRowSelectsNothing) {
  // Rows of 8 points: a finger that slides from one to the next stays under the drag threshold.
  show({std::vector<double>(10, 8)});
  TouchDriver driver(*window);
  driver.drag({100, 4}, {0, 8});
  EXPECT_TRUE(rows->selected.empty());
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_EQ(table->contentOffset().y, 0) << "no scroll either";
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isHighlighted());
  driver.drag({100, 12}, {0, 2});
  EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, 1}})) << "released on the row it began on";
}

TEST_F(TableViewTest, ScrollToRowPutsItAtTheTopWithinRange) {
  show({variableHeights(100)});
  table->scrollToRowAtIndexPath({0, 50}, TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, table->rectForRowAtIndexPath({0, 50}).y());
  table->scrollToRowAtIndexPath({0, 99}, TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, table->contentSize().height - 667);
  expectVisibleRowsFillTheViewport();
}

}  // namespace
}  // namespace kit
