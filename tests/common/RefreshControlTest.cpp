/*
 * Drives the table and web view pull-refresh helpers through touches and main-loop time. Setup
 * attaches an engine to the view; the helpers find it again through scrollViewListen, and the
 * header and footer are read from it. A pull or a start call moves the header to state 2, adds a
 * 36-point top inset and calls the loading block with true half a second later, or a quarter
 * second for a tap start. A stop shows the result text, and holding the footer in view calls the
 * block with false.
 */
#include "common/RefreshControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "common/TableViewPullRefresh.h"
#include "common/WebViewPullRefresh.h"
#include "kit/foundation/RunLoop.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

using kit::testing::TouchDriver;

// Thirty rows of 50 points make 1500 points of content in a 667-point table. Cells are reused
// under the identifier "cell".
class Rows : public kit::TableViewDataSource {
 public:
  long count = 30;
  long numberOfRowsInSection(kit::TableView&, long) override { return count; }
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& table,
                                                            const kit::IndexPath&) override {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    return cell ? cell : kit::TableViewCell::create(kit::TableViewCellStyle::Default, "cell");
  }
};

// setup must come before the enable and block calls, which do nothing without it. The block
// records each call's pull-down flag and main-loop time.
class PullRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = kit::Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    table = kit::TableView::create({0, 0, 375, 667});
    table->setRowHeight(50);
    table->setDataSource(rows);
    window->addSubview(table);
    table->reloadData();
    TableViewPullRefresh::setup(*table);
    TableViewPullRefresh::setPullDownEnable(*table, true);
    TableViewPullRefresh::setLoadingBlock(*table, [this](bool pullDown) {
      loads.push_back(pullDown);
      loadTimes.push_back(kit::RunLoop::main().now());
    });
  }
  std::shared_ptr<PullRefreshView> header() {
    return TableViewPullRefresh::scrollViewListen(*table)->viewPullDown();
  }
  std::shared_ptr<LoadMoreView> footer() {
    return TableViewPullRefresh::scrollViewListen(*table)->loadMore();
  }
  double now() const { return kit::RunLoop::main().now(); }
  // Advances frame by frame until the header reaches `state`; the time it did, or nothing.
  std::optional<double> waitForHeaderState(int state, double limit = 1) {
    for (double t = 0; t < limit; t += TouchDriver::kFrame) {
      if (header()->state() == state) return now();
      home.advance(TouchDriver::kFrame);
    }
    return std::nullopt;
  }

  kit::testing::TestHome home;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::TableView> table;
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  std::vector<bool> loads;
  std::vector<double> loadTimes;
};

// A pull of exactly 60 doesn't refresh and 61 does. A refresh sets a 36-point inset and calls the
// block 0.5 seconds after state 2, with the list resting at −36 until stopped.
TEST_F(PullRefreshTest, AReleaseMoreThanSixtyPointsPastTheTopRefreshes) {
  TouchDriver driver(*window);
  struct Case {
    double pull;
    bool refreshes;
  };
  for (const Case c : {Case{60, false}, Case{61, true}}) {
    SCOPED_TRACE(c.pull);
    loads.clear();
    // The rubber band halves the finger's travel past the top.
    driver.drag({200, 100}, {0, 2 * c.pull}, 0.5);
    EXPECT_EQ(table->contentOffset().y, -c.pull);
    const auto started = waitForHeaderState(2, 0.5);
    if (!c.refreshes) {
      EXPECT_FALSE(started);
      home.advance(2);
      EXPECT_TRUE(loads.empty());
      // Without a refresh, the list springs back to the top with no inset.
      EXPECT_EQ(table->contentInset().top, 0);
      EXPECT_EQ(table->contentOffset().y, 0);
      continue;
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(table->contentInset().top, 36);
    home.advance(0.49);
    EXPECT_TRUE(loads.empty());
    home.advance(0.02);
    ASSERT_EQ(loads, (std::vector<bool>{true}));
    EXPECT_NEAR(loadTimes[0] - *started, 0.5, 1e-6);
    home.advance(1);
    // The list rests with the header in view until the stop call.
    EXPECT_EQ(table->contentOffset().y, -36);
  }
}

TEST_F(PullRefreshTest, StartsByCallKeepTheirOffsetRulesAndDelays) {
  // A pull start on a table changes only the inset.
  TableViewPullRefresh::startPullDownAnimate(*table);
  EXPECT_EQ(table->contentOffset().y, 0);
  EXPECT_EQ(table->contentInset().top, 36);
  EXPECT_EQ(header()->state(), 2);
  home.advance(0.49);
  EXPECT_TRUE(loads.empty());
  home.advance(0.02);
  EXPECT_EQ(loads, (std::vector<bool>{true}));

  // A second start while refreshing is ignored.
  TableViewPullRefresh::startTapPullDownAnimate(*table);
  home.advance(1);
  EXPECT_EQ(loads.size(), 1u);
}

TEST_F(PullRefreshTest, TapStartBringsTheHeaderIntoViewAndLoadsSooner) {
  const double start = now();
  TableViewPullRefresh::startTapPullDownAnimate(*table);
  // The tap start scrolls the header into view itself, where the pull start leaves the offset
  // alone.
  EXPECT_EQ(table->contentOffset().y, -36);
  EXPECT_EQ(table->contentInset().top, 36);
  home.advance(0.24);
  EXPECT_TRUE(loads.empty());
  home.advance(0.02);
  ASSERT_EQ(loads, (std::vector<bool>{true}));
  EXPECT_NEAR(loadTimes[0] - start, 0.25, 1e-6);
}

// Stops outside a refresh set no text, show no caption and leave the inset alone.
TEST_F(PullRefreshTest, StopOutsideARefreshChangesNothing) {
  TableViewPullRefresh::stopPullDownWith(*table, "更新5条内容");
  TableViewPullRefresh::stopTapPullDownWith(*table, "更新5条内容");
  home.advance(1);
  EXPECT_EQ(header()->capionLabel()->text(), "");
  EXPECT_EQ(header()->capionLabel()->superview(), nullptr);
  EXPECT_EQ(table->contentInset().top, 0);
}

TEST_F(PullRefreshTest, StopShowsTheTextAndRestoresTheInsetHalfASecondLater) {
  struct Case {
    const char* name;
    bool tap;
  };
  for (const Case c : {Case{"pull", false}, Case{"tap", true}}) {
    SCOPED_TRACE(c.name);
    if (c.tap) {
      TableViewPullRefresh::startTapPullDownAnimate(*table);
    } else {
      TableViewPullRefresh::startPullDownAnimate(*table);
      // The pull start leaves the offset alone, so this case scrolls the header into view as a
      // finished drag would.
      table->setContentOffset({0, -36});
    }
    home.advance(0.6);
    if (c.tap) {
      TableViewPullRefresh::stopTapPullDownWith(*table, "已更新至最新内容");
    } else {
      TableViewPullRefresh::stopPullDownWith(*table, "已更新至最新内容");
    }
    EXPECT_EQ(header()->state(), 3);
    EXPECT_EQ(header()->capionLabel()->text(), "已更新至最新内容");
    EXPECT_EQ(header()->capionLabel()->superview(), header());
    // The inset and offset stay for half a second after the stop, then both go back to 0.
    home.advance(0.49);
    EXPECT_EQ(table->contentInset().top, 36);
    EXPECT_EQ(table->contentOffset().y, -36);
    home.advance(0.02);
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
    // The result shows for one second in all; then a new refresh may start.
    EXPECT_TRUE(header()->refreshing());
    home.advance(0.5);
    EXPECT_FALSE(header()->refreshing());
    EXPECT_EQ(header()->capionLabel()->superview(), nullptr);
  }
}

// Enabling load-more adds a 36-point bottom inset and puts the footer at the content's end, y
// 1500.
TEST_F(PullRefreshTest, FooterHeldThirtyPointsInViewLoadsMoreAfterPointSevenSeconds) {
  TableViewPullRefresh::setLoadMoreEnable(*table, true);
  ASSERT_NE(footer(), nullptr);
  EXPECT_EQ(table->contentInset().bottom, 36);
  EXPECT_EQ(footer()->frame(), (kit::Rect{0, 1500, 375, 36}));
  TouchDriver driver(*window);
  // The footer comes 30 points into view at an offset of 1500 - 667 + 30.
  struct Case {
    const char* name;
    double back;  // how far the finger goes back before lifting
    bool loads;
  };
  for (const Case c : {Case{"held", 0, true}, Case{"let go early", 40, false}}) {
    SCOPED_TRACE(c.name);
    loads.clear();
    table->setContentOffset({0, 800});
    // Touch id 7 names one finger across the began, moved and ended events.
    window->sendTouch(kit::TouchPhase::Began, {200, 500}, 7);
    for (int i = 1; i <= 7; ++i) {
      home.advance(TouchDriver::kFrame);
      window->sendTouch(kit::TouchPhase::Moved, {200, 500.0 - 9 * i}, 7);
    }
    // 800 + 7 × 9 = 863 = 1500 − 667 + 30: the footer is now 30 points into view and in state 1.
    EXPECT_EQ(table->contentOffset().y, 863);
    EXPECT_EQ(footer()->state(), 1);
    home.advance(0.3);
    // When held, the finger stays put. When let go early, it goes 40 points back, which takes the
    // footer out of that 30-point zone before 0.7 seconds pass.
    window->sendTouch(kit::TouchPhase::Moved, {200, 437 + c.back}, 7);
    home.advance(0.45);
    EXPECT_EQ(loads, c.loads ? std::vector<bool>{false} : std::vector<bool>{});
    window->sendTouch(kit::TouchPhase::Ended, {200, 437 + c.back}, 7);
    home.advance(1);
    EXPECT_EQ(loads.size(), c.loads ? 1u : 0u);
    // Puts the footer back to state 0 for the next case.
    TableViewPullRefresh::stopLoadMoreWith(*table, "上拉加载更多");
    EXPECT_EQ(footer()->state(), 0);
  }
}

// With the all-comments-shown tip, the footer in state 1 shows the label and no dots, yet the
// block is still called with false.
TEST_F(PullRefreshTest, AllCommentsShownStaysButTheBlockIsStillCalled) {
  TableViewPullRefresh::setLoadMoreEnable(*table, true);
  TableViewPullRefresh::stopLoadMoreWith(*table, "已显示全部评论");
  TouchDriver driver(*window);
  table->setContentOffset({0, 800});
  // Dragging 63 points up from 800 reaches the same 863.
  driver.drag({200, 500}, {0, -63}, 0.2);
  EXPECT_EQ(footer()->state(), 1);
  EXPECT_EQ(footer()->statusLab()->superview(), footer());
  EXPECT_EQ(footer()->subviews().size(), 1u);
  home.advance(0.75);
  EXPECT_EQ(loads, (std::vector<bool>{false}));
}

// Three rows give 150 points. The content is padded to 668, one point taller than the table, and
// the footer sits at 667 in state 0.
TEST_F(PullRefreshTest, AShortListIsPaddedToOnePointTallerThanTheTable) {
  rows->count = 3;
  table->reloadData();
  TableViewPullRefresh::setLoadMoreEnable(*table, true);
  table->reloadData();
  EXPECT_EQ(table->contentSize().height, 668);
  EXPECT_EQ(footer()->frame().y(), 667);
  EXPECT_EQ(footer()->state(), 0);
}

// With pull-down off there is no header and no inset, so a drag past the top only bounces back.
TEST_F(PullRefreshTest, WithPullDownOffADragPastTheTopOnlyBounces) {
  TableViewPullRefresh::setPullDownEnable(*table, false);
  EXPECT_EQ(header(), nullptr);
  TouchDriver driver(*window);
  driver.drag({200, 100}, {0, 300});
  home.advance(2);
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(table->contentInset().top, 0);
  EXPECT_EQ(table->contentOffset().y, 0);
}

// Without setup no engine exists, so every helper call leaves the table untouched, starts
// included, and the block is never called.
TEST(PullRefreshWithoutSetup, EveryCallDoesNothing) {
  kit::testing::TestHome home;
  auto table = kit::TableView::create({0, 0, 375, 667});
  bool called = false;
  TableViewPullRefresh::setPullDownEnable(*table, true);
  TableViewPullRefresh::setLoadMoreEnable(*table, true);
  TableViewPullRefresh::setLoadingBlock(*table, [&](bool) { called = true; });
  TableViewPullRefresh::startPullDownAnimate(*table);
  TableViewPullRefresh::startTapPullDownAnimate(*table);
  TableViewPullRefresh::stopPullDownWith(*table, "x");
  TableViewPullRefresh::stopTapPullDownWith(*table, "x");
  TableViewPullRefresh::stopLoadMoreWith(*table, "x");
  home.advance(2);
  EXPECT_EQ(TableViewPullRefresh::scrollViewListen(*table), nullptr);
  EXPECT_FALSE(called);
  EXPECT_TRUE(table->subviews().empty());
  EXPECT_EQ(table->contentInset(), kit::EdgeInsets{});
  EXPECT_EQ(table->contentOffset().y, 0);
}

// The engine lives only as long as its table. Once the table is released the weak pointer expires,
// and the load pending from the start call never runs.
TEST_F(PullRefreshTest, ATableThatGoesTakesItsEngineAndPendingCallsWithIt) {
  TableViewPullRefresh::startPullDownAnimate(*table);
  std::weak_ptr<RefreshControl> engine = TableViewPullRefresh::scrollViewListen(*table);
  table->removeFromSuperview();
  table.reset();
  EXPECT_TRUE(engine.expired());
  home.advance(2);
  EXPECT_TRUE(loads.empty());
}

// The web view helper moves the page's offset to −36 on start and back to 0 on stop. The block
// adds 1 for a pull-down call and 100 otherwise, so a total of 1 means exactly one pull-down call.
TEST(WebViewPullRefreshTest, MovesThePageItselfWhenARefreshStartsAndEnds) {
  kit::testing::TestHome home;
  auto window = kit::Window::create({0, 0, 375, 667});
  auto page = kit::ScrollView::create({0, 0, 375, 603});
  page->setContentSize({375, 2000});
  window->addSubview(page);
  WebViewPullRefresh::setup(*page);
  WebViewPullRefresh::setPullDownEnable(*page, true);
  int loads = 0;
  WebViewPullRefresh::setLoadingBlock(*page, [&](bool pullDown) { loads += pullDown ? 1 : 100; });
  WebViewPullRefresh::startPullDownAnimate(*page);
  EXPECT_EQ(page->contentOffset().y, -36);
  home.advance(0.51);
  EXPECT_EQ(loads, 1);
  WebViewPullRefresh::stopPullDownWith(*page, "");
  home.advance(0.51);
  EXPECT_EQ(page->contentOffset().y, 0);
  EXPECT_EQ(page->contentInset().top, 0);
}

}  // namespace
}  // namespace mirthly
