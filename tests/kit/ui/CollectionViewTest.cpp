/*
 * Checks a flow-laid collection view fed by Strip, which serves five 90 × 90 items, each with a
 * button in its top-right corner. The fixture builds each view in a fixed order: layout, cell
 * class registration, Strip as data source and delegate, then a layout pass in the window, before
 * any test reads frames. The tests cover where items land in each scroll direction, that only
 * items in view get cells, cell reuse across a reload, and how a tap is split between selecting an
 * item and pressing its button.
 */
#include "kit/ui/CollectionView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Button.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using testing::TouchDriver;

// 90 × 90 items with a button in the corner, as the posting screen's picture strip has.
class Strip : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  // The item count read by numberOfItemsInSection; a test lowers it and then calls reloadData to
  // shrink the view.
  long items = 5;
  std::vector<IndexPath> selected;
  int buttonTaps = 0;
  long numberOfItemsInSection(CollectionView&, long) override { return items; }
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view,
                                                             const IndexPath& path) override {
    // A dequeued cell may be a recycled one, so its old subviews are removed before a new button
    // is added; otherwise a reused cell would gain a second button and one tap could be counted
    // twice. The loop walks a copy of the subview list, so removing views does not change the
    // sequence being iterated.
    auto cell = view.dequeueReusableCellWithReuseIdentifier("kPhotoCellIdentifier", path);
    for (const auto& sub : std::vector<std::shared_ptr<View>>(cell->contentView()->subviews())) {
      sub->removeFromSuperview();
    }
    // The frame 70..90 × 5..25 sits in the top-right corner of the 90-wide cell, well away from
    // the point the selection tap uses.
    auto button = std::make_shared<Button>(Rect{70, 5, 20, 20});
    button->addTarget([this](Control&) { ++buttonTaps; }, ControlEventTouchUpInside);
    cell->contentView()->addSubview(button);
    return cell;
  }
  bool sizeForItemAtIndexPath(CollectionView&, const IndexPath&, Size& size) override {
    size = {90, 90};
    return true;
  }
  void didSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
    selected.push_back(path);
  }
};

class CollectionViewTest : public ::testing::Test {
 protected:
  std::shared_ptr<CollectionView> make(CollectionViewScrollDirection direction, Size size) {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->minimumLineSpacing = 10;
    // The view is 345 wide (375 minus 15 on each side), and three items take 270, leaving 75.
    // Split over two gaps that is 37.5, so a line holds exactly three items, at x 0, 127.5 and
    // 255.
    layout->minimumInteritemSpacing = (375 - 30 - 270) * 0.5;
    layout->scrollDirection = direction;
    // The view sits at (15, 15) in the window, so window points used for taps add 15 to each view
    // coordinate.
    auto view = CollectionView::create({15, 15, size.width, size.height}, layout);
    view->registerClass<CollectionViewCell>("kPhotoCellIdentifier");
    view->setDataSource(strip);
    view->setDelegate(strip);
    window->addSubview(view);
    // Cells are only created by the layout pass, so frames and visibleCells are read after it.
    window->layoutPass();
    return view;
  }
  std::vector<Rect> frames(CollectionView& view) {
    std::vector<Rect> result;
    for (const auto& cell : view.visibleCells()) result.push_back(cell->frame());
    return result;
  }

  testing::TestHome home;
  // Members are built in declaration order, so home exists before the window and the strip are
  // created.
  std::shared_ptr<Window> window = Window::create({0, 0, 375, 667});
  std::shared_ptr<Strip> strip = std::make_shared<Strip>();
};

TEST_F(CollectionViewTest, FlowLayoutFillsLinesInTheScrollDirection) {
  // With three items per line, items 3 and 4 move to a second line at y = 90 + 10 line spacing =
  // 100, and the content height is 100 + 90 = 190.
  auto vertical = make(CollectionViewScrollDirection::Vertical, {345, 400});
  EXPECT_EQ(frames(*vertical), (std::vector<Rect>{{0, 0, 90, 90},
                                                  {127.5, 0, 90, 90},
                                                  {255, 0, 90, 90},
                                                  {0, 100, 90, 90},
                                                  {127.5, 100, 90, 90}}));
  EXPECT_EQ(vertical->contentSize(), (Size{345, 190}));

  vertical->removeFromSuperview();
  // At 100 tall, only one row fits, so each line holds one item and lines advance along x by 90 +
  // 10: 0, 100, 200, 300, 400. The content width is 400 + 90 = 490.
  auto horizontal = make(CollectionViewScrollDirection::Horizontal, {345, 100});
  EXPECT_EQ(
      frames(*horizontal),
      (std::vector<Rect>{{0, 0, 90, 90}, {100, 0, 90, 90}, {200, 0, 90, 90}, {300, 0, 90, 90}}));
  EXPECT_EQ(horizontal->contentSize(), (Size{490, 100}));
  // The fifth lies beyond the view: only items in view have cells.
  EXPECT_EQ(horizontal->cellForItemAtIndexPath({0, 4}), nullptr);
  // At offset 145, the visible span is 145..490. Item 4 (400..490) comes into view and item 0
  // (0..90) falls wholly before it.
  horizontal->setContentOffset({145, 0});
  EXPECT_NE(horizontal->cellForItemAtIndexPath({0, 4}), nullptr);
  EXPECT_EQ(horizontal->cellForItemAtIndexPath({0, 0}), nullptr);
}

TEST_F(CollectionViewTest, ReloadReusesCellsAndUnknownIdentifiersGiveNothing) {
  // At 100 tall, only the first line of three items is visible, which the size check below relies
  // on.
  auto view = make(CollectionViewScrollDirection::Vertical, {345, 100});
  // An identifier that was never registered dequeues nothing.
  EXPECT_EQ(view->dequeueReusableCellWithReuseIdentifier("other", {0, 0}), nullptr);
  const auto before = view->visibleCells();
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0]->reuseIdentifier(), "kPhotoCellIdentifier");
  strip->items = 1;
  view->reloadData();
  ASSERT_EQ(view->visibleCells().size(), 1u);
  // The cells given back on reload serve again.
  EXPECT_NE(std::find(before.begin(), before.end(), view->visibleCells()[0]), before.end());
  EXPECT_EQ(view->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 0}}));
  EXPECT_EQ(view->numberOfItemsInSection(0), 1);
}

TEST_F(CollectionViewTest, ATapSelectsTheItemUnlessAButtonTakesIt) {
  auto view = make(CollectionViewScrollDirection::Vertical, {345, 400});
  view->setScrollEnabled(false);
  TouchDriver driver(*window);
  // In view coordinates this is (157.5, 60): inside item 1 (127.5..217.5) and 30 from its left
  // edge, so it misses the button at 70..90.
  driver.tap(Point{15 + 127.5 + 30, 15 + 60});
  EXPECT_EQ(strip->selected, (std::vector<IndexPath>{{0, 1}}));
  EXPECT_TRUE(view->cellForItemAtIndexPath({0, 1})->isSelected());
  // In view coordinates this is (80, 15), which lies inside item 0's button (70..90 × 5..25). The
  // button takes the tap and no selection is added.
  driver.tap(Point{15 + 80, 15 + 15});
  EXPECT_EQ(strip->buttonTaps, 1);
  EXPECT_EQ(strip->selected.size(), 1u);
  // Scrolling switched off: a drag moves nothing.
  driver.drag({100, 300}, {0, -100});
  EXPECT_EQ(view->contentOffset().y, 0);
}

}  // namespace
}  // namespace kit
