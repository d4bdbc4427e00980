/*
 * Checks a scroll view's touch and offset behaviour: dragging, bouncing past an edge, decelerating
 * after a fling, paging, animated offsets, offset and size observers, inset changes, touch
 * cancellation on subviews and nesting. Each test gets a fresh 375 × 667 window filled by a scroll
 * view whose content is 2000 points tall, so its vertical offset ranges over 0..1333. A
 * TouchDriver performs the gestures, and its wait lets time pass so springs, deceleration and
 * animations can finish. A Recorder set as delegate keeps the order of delegate calls for
 * comparison with expected lists.
 */
#include "kit/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Button.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using testing::TouchDriver;

// Records the delegate calls as short words, did-scrolls collapsed into one "scroll" per run.
class Recorder : public ScrollViewDelegate {
 public:
  // The delegate calls in order, with each run of consecutive did-scrolls kept as a single
  // "scroll" entry.
  std::vector<std::string> calls;
  // Counts every did-scroll, including those merged into a run.
  int scrolls = 0;
  // For example scroll, scroll, willEndDragging gives calls {"scroll", "willEndDragging"} and
  // scrolls 2.
  void note(const std::string& call) {
    if (call == "scroll" && !calls.empty() && calls.back() == "scroll") {
      ++scrolls;
      return;
    }
    if (call == "scroll") ++scrolls;
    calls.push_back(call);
  }
  void scrollViewDidScroll(ScrollView&) override { note("scroll"); }
  void scrollViewWillBeginDragging(ScrollView&) override { note("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, Point) override { note("willEndDragging"); }
  // The flag is folded into the name, so expected lists can tell a drag that ends at rest from one
  // that goes on moving.
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    note(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { note("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { note("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override {
    note("didEndScrollingAnimation");
  }
};

class ScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    scroll = ScrollView::create({0, 0, 375, 667});
    scroll->setContentSize({375, 2000});
    scroll->setDelegate(recorder);
    window->addSubview(scroll);
  }

  testing::TestHome home;
  std::shared_ptr<Window> window;
  std::shared_ptr<ScrollView> scroll;
  // Created per fixture and handed to setDelegate in SetUp, so each test starts with empty calls
  // and a zero count.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ScrollViewTest, DragMovesOneToOneInsideAndAtHalfRateBeyondTheTop) {
  TouchDriver driver(*window);
  // Dragging the finger up by 100 moves the offset down into the content by exactly 100.
  driver.drag({200, 500}, {0, -100});
  EXPECT_EQ(scroll->contentOffset().y, 100);
  EXPECT_FALSE(scroll->isDecelerating());

  // 300 points down from 100: 100 inside the range, then 200 beyond it moving 100.
  double lowest = 0;
  auto watch = scroll->observeContentOffset(
      [&](ScrollView& s) { lowest = std::min(lowest, s.contentOffset().y); });
  driver.drag({200, 200}, {0, 300});
  // Trace: from 100, the first 100 points of the 300-point drag reach 0, and the remaining 200
  // count at half rate, giving -100.
  EXPECT_DOUBLE_EQ(lowest, -100);
  // Released beyond the top it springs back and rests exactly at the edge.
  EXPECT_TRUE(scroll->isDecelerating());
  // Two seconds gives the spring-back time to end exactly at 0.
  driver.wait(2);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollViewTest, DelegateHearsTheOriginalOrder) {
  TouchDriver driver(*window);
  struct Case {
    const char* name;
    Point by;
    Point velocity;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"released at rest",
       {0, -100},
       {0, 0},
       {"willBeginDragging", "scroll", "willEndDragging", "didEndDragging"}},
      {"flicked",
       {0, -100},
       {0, -800},
       {"willBeginDragging", "scroll", "willEndDragging", "didEndDragging(decelerate)",
        "willBeginDecelerating", "scroll", "didEndDecelerating"}},
      {"pulled past the top",
       {0, 700},
       {0, 0},
       {"willBeginDragging", "scroll", "willEndDragging", "didEndDragging(decelerate)",
        "willBeginDecelerating", "scroll", "didEndDecelerating"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from 500, so the 100-point drags stay inside the range while the 700-point
    // pull passes the top.
    scroll->setContentOffset({0, 500});
    recorder->calls.clear();
    driver.drag({200, 300}, c.by, 0.25, c.velocity);
    // Waiting lets any deceleration end, so its closing calls are part of what is compared.
    driver.wait(3);
    EXPECT_EQ(recorder->calls, c.calls);
  }
}

TEST_F(ScrollViewTest, FlingDeceleratesByTheRatePerMillisecond) {
  TouchDriver driver(*window);
  scroll->setContentOffset({0, 200});
  driver.drag({200, 500}, {0, -100}, 0.25, {0, -1000});
  const double released = scroll->contentOffset().y;
  // 200 plus the 100-point drag; the velocity only takes effect after release.
  EXPECT_NEAR(released, 300, 1e-9);
  driver.wait(5);
  // v / (1000 ln(1 / 0.998)) = 499.5 points further, less what the rest threshold leaves.
  EXPECT_NEAR(scroll->contentOffset().y, released + 499.5, 2);
}

TEST_F(ScrollViewTest, FlingIntoTheEndBouncesBackToTheEdge) {
  TouchDriver driver(*window);
  scroll->setContentOffset({0, 1200});
  double highest = 0;
  auto watch = scroll->observeContentOffset(
      [&](ScrollView& s) { highest = std::max(highest, s.contentOffset().y); });
  driver.drag({200, 500}, {0, -50}, 0.2, {0, -3000});
  driver.wait(5);
  // With bounces on, a flick into the end carries the offset past 1333 before it comes back.
  EXPECT_GT(highest, 1333);
  EXPECT_EQ(scroll->contentOffset().y, 2000 - 667);

  scroll->setBounces(false);
  scroll->setContentOffset({0, 1200});
  highest = 0;
  driver.drag({200, 500}, {0, -50}, 0.2, {0, -3000});
  driver.wait(5);
  // With bounces off, the same flick stops at the end and never goes past it.
  EXPECT_EQ(highest, 1333);
}

TEST_F(ScrollViewTest, PagingSettlesOnAPage) {
  scroll->setContentSize({375 * 5, 667});
  scroll->setPagingEnabled(true);
  scroll->setBounces(false);
  TouchDriver driver(*window);
  struct Case {
    const char* name;
    Point by;
    Point velocity;
    double page;
    bool endsDecelerating;
  };
  // Pages are 375 wide across five of them; a 100-point slow drag returns to page 0, while a
  // 250-point slow drag or a fast 60-point flick lands on page 1.
  const std::vector<Case> cases = {
      {"slow short drag goes back", {-100, 0}, {}, 0, true},
      {"slow long drag goes on", {-250, 0}, {}, 1, true},
      {"quick short flick goes on", {-60, 0}, {-900, 0}, 1, true},
      // Released exactly on the next page and at rest: nothing to decelerate, so no end call.
      {"drag that stops on a page", {-375, 0}, {}, 1, false},
      {"flick right from the first page stays", {80, 0}, {900, 0}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scroll->setContentOffset({0, 0});
    recorder->calls.clear();
    driver.drag({300, 300}, c.by, 0.3, c.velocity);
    driver.wait(1);
    EXPECT_EQ(scroll->contentOffset().x, c.page * 375);
    // Counts exactly one didEndDecelerating, so a missing or a doubled end call both fail.
    const bool ended =
        std::count(recorder->calls.begin(), recorder->calls.end(), "didEndDecelerating") == 1;
    EXPECT_EQ(ended, c.endsDecelerating);
  }
}

TEST_F(ScrollViewTest, AnimatedOffsetScrollsFrameByFrameAndReportsItsEnd) {
  TouchDriver driver(*window);
  scroll->setContentOffset({0, 600}, true);
  // An animated set leaves the offset unchanged at first; it only moves as frames pass.
  EXPECT_EQ(scroll->contentOffset().y, 0);
  driver.wait(1);
  EXPECT_EQ(scroll->contentOffset().y, 600);
  EXPECT_GT(recorder->scrolls, 5);
  EXPECT_EQ(recorder->calls.back(), "didEndScrollingAnimation");
  // An animated offset ends with didEndScrollingAnimation and never with a deceleration end.
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "didEndDecelerating"), 0);
}

TEST_F(ScrollViewTest, ObserversHearEverySetReentrantlyUntilEitherSideGoes) {
  std::vector<double> heard;
  // When this handler hears 10 it sets 20 from inside the notification, so observers are called
  // again while the first notification is still running.
  auto first = scroll->observeContentOffset([&](ScrollView& s) {
    heard.push_back(s.contentOffset().y);
    // A handler that moves the content itself (as the refresh engine does).
    if (s.contentOffset().y == 10) s.setContentOffset({0, 20});
  });
  int second = 0;
  auto other = scroll->observeContentOffset([&](ScrollView&) { ++second; });
  scroll->setContentOffset({0, 10});
  EXPECT_EQ(heard, (std::vector<double>{10, 20}));
  // The second observer hears both the 10 and the nested 20.
  EXPECT_EQ(second, 2);
  scroll->setContentOffset({0, 20});  // the same value is heard again
  EXPECT_EQ(heard.size(), 3u);

  first.reset();
  scroll->setContentOffset({0, 30});
  EXPECT_EQ(heard.size(), 3u);
  // Only the second observer is left after the reset: it hears 30, going from 3 to 4
  // notifications.
  EXPECT_EQ(second, 4);

  int sizes = 0;
  auto sizeWatch = scroll->observeContentSize([&](ScrollView&) { ++sizes; });
  scroll->setContentSize({375, 900});
  EXPECT_EQ(sizes, 1);

  scroll->removeFromSuperview();
  scroll.reset();
  // Once the scroll view is removed and released, the observation handles report themselves
  // inactive.
  EXPECT_FALSE(other.isActive());
  EXPECT_FALSE(sizeWatch.isActive());
}

TEST_F(ScrollViewTest, InsetChangeAtRestBringsTheOffsetBackIntoRange) {
  scroll->setContentOffset({0, -36});
  scroll->setContentInset({36, 0, 0, 0});
  // A top inset of 36 extends the range down to -36, so -36 stays where it is.
  EXPECT_EQ(scroll->contentOffset().y, -36);  // inside the new range: unchanged
  scroll->setContentInset({0, 0, 0, 0});
  // Without the inset, -36 is outside the range and the offset is clamped to 0 at once.
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, DragStartingOnAButtonCancelsItsTouchButATapReachesIt) {
  auto button = std::make_shared<Button>(Rect{100, 300, 150, 60});
  int taps = 0;
  button->addTarget([&](Control&) { ++taps; }, ControlEventTouchUpInside);
  scroll->addSubview(button);
  TouchDriver driver(*window);
  driver.drag(*button, {0, 20});
  EXPECT_EQ(taps, 0);
  EXPECT_FALSE(button->isHighlighted());
  // The drag takes the touch from the button: no tap fires, no highlight stays, and the 20-point
  // pull past the top moves the offset only 10.
  EXPECT_EQ(scroll->contentOffset().y, -10);  // pulled 20 past the top, at half rate
  driver.wait(1);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  // After the spring-back, a tap with no drag still reaches the button.
  driver.tap(*button);
  EXPECT_EQ(taps, 1);
}

TEST_F(ScrollViewTest, SideSwipeOnAVerticalListPagesTheStripAroundIt) {
  auto strip = ScrollView::create({0, 0, 375, 667});
  strip->setContentSize({375 * 3, 667});
  strip->setPagingEnabled(true);
  auto list = ScrollView::create({0, 0, 375, 667});
  list->setContentSize({375, 3000});
  strip->addSubview(list);
  window->addSubview(strip);
  TouchDriver driver(*window);

  // A sideways swipe over the vertical list pages the horizontal strip around it, and the list's
  // offset does not move.
  driver.swipe({300, 300}, {-120, 0});
  driver.wait(1);
  EXPECT_EQ(strip->contentOffset().x, 375);
  EXPECT_EQ(list->contentOffset().y, 0);

  strip->setContentOffset({0, 0});
  // A vertical drag scrolls the inner list and leaves the strip on its page.
  driver.drag({200, 500}, {0, -200});
  EXPECT_EQ(list->contentOffset().y, 200);
  EXPECT_EQ(strip->contentOffset().x, 0);
}

}  // namespace
}  // namespace kit
