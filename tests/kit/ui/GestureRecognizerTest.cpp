/*
 * Drives gesture recognisers with simulated touches and checks the states they report to their
 * targets. The recognisers sit on a full-width area view at y 100 in a shown window. Each test
 * builds its recognisers through attach, which logs the recogniser's state at every action into a
 * vector owned by the test. The tests cover a tap's tolerance for movement, a single tap that
 * waits for a double tap to fail, long-press timing and failure, a swipe's direction and speed,
 * pinch scale rebasing, and how recognisers share touches with buttons and table rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Button.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/SwipeGestureRecognizer.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using testing::TouchDriver;
using State = GestureRecognizerState;

class GestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp builds a fresh window and area for each test. Because the area starts at y 100, window
    // points sit 100 below area points.
    window = Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    area = View::create({0, 100, 375, 400});
    window->addSubview(area);
  }
  // Records each action as the state the recogniser was in.
  template <typename R>
  std::shared_ptr<R> attach(std::vector<State>& log) {
    auto recognizer = R::create();
    // The log is captured by reference, so the vector it names must outlive every gesture the
    // recogniser can still report.
    recognizer->addTarget([&log](GestureRecognizer& r) { log.push_back(r.state()); });
    area->addGestureRecognizer(recognizer);
    return recognizer;
  }

  testing::TestHome home;
  std::shared_ptr<Window> window;
  std::shared_ptr<View> area;
};

TEST_F(GestureTest, TapRecognisesOnLiftUnlessTheFingerWanders) {
  std::vector<State> taps;
  auto tap = attach<TapGestureRecognizer>(taps);
  TouchDriver driver(*window);
  driver.tap(Point{100, 200});
  EXPECT_EQ(taps, (std::vector<State>{State::Recognized}));
  // Window point (100, 200) minus the area origin (0, 100) gives (100, 100).
  EXPECT_EQ(tap->locationInView(area.get()), (Point{100, 100}));
  // A 30-point move stops the tap while an 8-point move does not, so the limit lies between the
  // two.
  driver.drag({100, 200}, {0, 30});
  EXPECT_EQ(taps.size(), 1u);
  driver.drag({100, 200}, {0, 8});  // a little wobble is still a tap
  EXPECT_EQ(taps.size(), 2u);
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
  std::vector<State> singles, doubles;
  auto single = attach<TapGestureRecognizer>(singles);
  auto twice = attach<TapGestureRecognizer>(doubles);
  twice->setNumberOfTapsRequired(2);
  single->requireGestureRecognizerToFail(twice);
  TouchDriver driver(*window);

  driver.tap(Point{100, 200});
  EXPECT_TRUE(singles.empty());  // the double tap may still come
  // Once the longest allowed gap has passed, the double tap has failed, and only then does the
  // single tap fire.
  driver.wait(TapGestureRecognizer::kMaximumTapGap + 0.01);
  EXPECT_EQ(singles.size(), 1u);
  EXPECT_TRUE(doubles.empty());

  // The pause keeps the next two taps from joining the tap before them.
  driver.wait(1);
  driver.doubleTap(Point{100, 200});
  driver.wait(1);
  EXPECT_EQ(doubles.size(), 1u);
  // This time the double tap succeeds, so the single tap fails and its count stays at 1.
  EXPECT_EQ(singles.size(), 1u);
}

TEST_F(GestureTest, LongPressBeginsAfterTheMinimumDurationWhileStillDown) {
  std::vector<State> presses;
  auto press = attach<LongPressGestureRecognizer>(presses);
  press->setMinimumPressDuration(1.0);
  TouchDriver driver(*window);
  struct Case {
    const char* name;
    double duration;
    std::vector<State> expected;
  };
  // 0.9 s is under the 1.0 s minimum, so nothing is reported. A 1.2 s hold gives Began and then
  // Ended on lift.
  const std::vector<Case> cases = {
      {"short", 0.9, {}},
      {"held", 1.2, {State::Began, State::Ended}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    presses.clear();
    driver.longPress(Point{100, 200}, c.duration);
    EXPECT_EQ(presses, c.expected);
  }

  // Began comes while the finger is still down; moving first fails it.
  presses.clear();
  // Touches are sent by hand with id 50, so the finger stays down across the wait.
  window->sendTouch(TouchPhase::Began, {100, 200}, 50);
  driver.wait(1.05);
  EXPECT_EQ(presses, (std::vector<State>{State::Began}));
  window->sendTouch(TouchPhase::Moved, {104, 200}, 50);
  window->touchDispatcher().cancelAllTouches();
  EXPECT_EQ(presses, (std::vector<State>{State::Began, State::Changed, State::Cancelled}));

  presses.clear();
  // The 30-point move comes before the minimum duration has passed, which fails the press, so even
  // 1.5 s of holding reports nothing.
  window->sendTouch(TouchPhase::Began, {100, 200}, 51);
  window->sendTouch(TouchPhase::Moved, {100, 230}, 51);
  driver.wait(1.5);
  window->sendTouch(TouchPhase::Ended, {100, 230}, 51);
  EXPECT_TRUE(presses.empty());
}

TEST_F(GestureTest, SwipeNeedsAQuickStrokeInItsDirection) {
  std::vector<State> swipes;
  auto swipe = attach<SwipeGestureRecognizer>(swipes);
  swipe->setDirection(SwipeGestureRecognizerDirectionDown);
  TouchDriver driver(*window);
  driver.swipe({100, 150}, {0, 80});
  EXPECT_EQ(swipes.size(), 1u);
  // Upward, mostly sideways and slow (one-second) strokes all fail to swipe down, so the count
  // stays at 1.
  driver.swipe({100, 300}, {0, -80});
  driver.swipe({100, 150}, {80, 10});
  driver.drag({100, 150}, {0, 80}, 1.0);
  EXPECT_EQ(swipes.size(), 1u);
}

TEST_F(GestureTest, PinchScaleFollowsTheFingersAndCanBeRebased) {
  std::vector<State> states;
  auto pinch = attach<PinchGestureRecognizer>(states);
  double product = 1;
  // The second target multiplies the scale in each call and then resets it to 1. The product
  // therefore equals the whole pinch: for example, 1.5 then 1.333… gives 2.0.
  pinch->addTarget([&](GestureRecognizer& r) {
    auto& p = static_cast<PinchGestureRecognizer&>(r);
    product *= p.scale();
    p.setScale(1);  // each call then sees only the change since the last one
  });
  TouchDriver driver(*window);
  driver.pinch(*area, 2.0);
  EXPECT_EQ(states.front(), State::Began);
  EXPECT_EQ(states.back(), State::Ended);
  EXPECT_NEAR(product, 2.0, 1e-9);
}

TEST_F(GestureTest, RecognisersComeBeforeControlsExceptSingleTapsOnThem) {
  auto button = std::make_shared<Button>(Rect{20, 20, 100, 40});
  area->addSubview(button);
  int clicks = 0;
  button->addTarget([&](Control&) { ++clicks; }, ControlEventTouchUpInside);
  std::vector<State> taps, presses;
  attach<TapGestureRecognizer>(taps);
  attach<LongPressGestureRecognizer>(presses);
  TouchDriver driver(*window);

  // A single tap on the button goes to the button, and the area's tap recogniser stays silent.
  driver.tap(*button);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(taps.empty());
  driver.tap(Point{300, 300});
  EXPECT_EQ(taps.size(), 1u);

  // A long press over the button takes the touch from it: no click on lift.
  driver.longPress(*button, 0.8);
  // Began is reported after 0.8 s, so the default minimum press duration is shorter than that.
  EXPECT_EQ(presses, (std::vector<State>{State::Began, State::Ended}));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->isHighlighted());
}

// A tap recogniser inside a table row takes the tap: the row is not selected.
class OneRow : public TableViewDataSource, public TableViewDelegate {
 public:
  // The data source returns this same cell for its only row, so the picture added to it stays in
  // the row.
  std::shared_ptr<TableViewCell> cell = TableViewCell::create();
  int selections = 0;
  long numberOfRowsInSection(TableView&, long) override { return 1; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override {
    return cell;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath&) override { ++selections; }
};

TEST_F(GestureTest, TapRecogniserInARowKeepsTheRowUnselected) {
  auto rows = std::make_shared<OneRow>();
  // The picture spans x 10..110 of the row. The later tap at x 300 falls outside it and selects
  // the row.
  auto picture = View::create({10, 5, 100, 30});
  rows->cell->contentView()->addSubview(picture);
  int pictureTaps = 0;
  auto tap = TapGestureRecognizer::create();
  tap->addTarget([&](GestureRecognizer&) { ++pictureTaps; });
  picture->addGestureRecognizer(tap);
  auto table = TableView::create({0, 0, 375, 667});
  table->setDataSource(rows);
  table->setDelegate(rows);
  window->addSubview(table);
  window->layoutPass();
  TouchDriver driver(*window);

  driver.tap(*picture);
  EXPECT_EQ(pictureTaps, 1);
  EXPECT_EQ(rows->selections, 0);
  driver.tap(Point{300, 20});
  EXPECT_EQ(rows->selections, 1);
}

}  // namespace
}  // namespace kit
