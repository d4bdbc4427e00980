/*
 * Tests how touches from a window reach views, controls and gesture recognizers. It covers
 * hit-testing, delivery to the hit view and on to its superviews, and button touch-up events with
 * a release slop. It also covers cancellation by a recognizer that begins, arbitration between
 * recognizers of one touch, failure requirements, and recognizers yielding to controls. Recorder
 * logs the touch calls it receives and TestRecognizer is a controllable discrete recognizer. The
 * fixture's tap and drag helpers feed phases through sendTouch, and drag sends two moves, the
 * first at the midpoint.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// A view that records the touch calls it gets.
class Recorder : public View {
 public:
  using View::View;
  std::vector<std::string> calls;
  void touchesBegan(const TouchSet&) override { calls.push_back("began"); }
  void touchesMoved(const TouchSet&) override { calls.push_back("moved"); }
  void touchesEnded(const TouchSet&) override { calls.push_back("ended"); }
  void touchesCancelled(const TouchSet&) override { calls.push_back("cancelled"); }
};

// A minimal discrete recogniser: recognises when its touch lifts, or on movement when
// `onMove` is set (like a drag), and fails when moved otherwise.
class TestRecognizer : public GestureRecognizer {
 public:
  // onMove makes the first move begin a continuous gesture instead of failing it; single is what
  // yieldsToControls returns.
  explicit TestRecognizer(bool onMove = false, bool single = false)
      : onMove_(onMove), single_(single) {}
  // From Possible a move either begins or fails the gesture; once begun, each further move reports
  // Changed.
  void touchesMoved(const TouchSet&) override {
    if (state() == State::Possible)
      setState(onMove_ ? State::Began : State::Failed);
    else if (state() == State::Began || state() == State::Changed)
      setState(State::Changed);
  }
  // A lift in Possible recognizes the gesture as discrete; a lift after Began or Changed ends the
  // continuous one.
  void touchesEnded(const TouchSet&) override {
    if (state() == State::Possible)
      setState(State::Recognized);
    else if (state() == State::Began || state() == State::Changed)
      setState(State::Ended);
  }
  bool yieldsToControls() const override { return single_; }

 private:
  bool onMove_;
  bool single_;
};

class TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
  }
  void tap(Point p) {
    window->sendTouch(TouchPhase::Began, p);
    window->sendTouch(TouchPhase::Ended, p);
  }
  void drag(Point from, Point to) {
    window->sendTouch(TouchPhase::Began, from);
    window->sendTouch(TouchPhase::Moved, {(from.x + to.x) / 2, (from.y + to.y) / 2});
    window->sendTouch(TouchPhase::Moved, to);
    window->sendTouch(TouchPhase::Ended, to);
  }
  testing::TestHome home;
  std::shared_ptr<Window> window;
};

TEST_F(TouchTest, HitTestSkipsHiddenTransparentAndNonInteractiveViews) {
  auto base = View::create({0, 0, 200, 200});
  auto hidden = View::create({0, 0, 100, 100});
  hidden->setHidden(true);
  auto faint = View::create({0, 0, 100, 100});
  // An alpha of 0.01 is not hit while 0.02 is, so the cut-off lies between the two.
  faint->setAlpha(0.01);
  auto inert = View::create({0, 0, 100, 100});
  inert->setUserInteractionEnabled(false);
  auto inertChild = View::create({0, 0, 50, 50});
  inert->addSubview(inertChild);  // children of a non-interactive view are out too
  base->addSubview(hidden);
  base->addSubview(faint);
  base->addSubview(inert);
  window->addSubview(base);

  EXPECT_EQ(window->hitTest({10, 10}), base);
  faint->setAlpha(0.02);
  EXPECT_EQ(window->hitTest({10, 10}), faint);
  // The point (150,150) lies in base but outside all three 100-point subviews.
  EXPECT_EQ(window->hitTest({150, 150}), base);
  // Outside a superview's bounds its subviews are not hit, even where they extend.
  auto sticking = View::create({150, 150, 200, 200});
  base->addSubview(sticking);
  // sticking extends past base to 350, but only its part inside base's 200-point bounds is hit; at
  // (250,250) the touch falls through to the window.
  EXPECT_EQ(window->hitTest({160, 160}), sticking);
  EXPECT_EQ(window->hitTest({250, 250}), window);
}

TEST_F(TouchTest, AnimatingViewsTakeTouchesOnlyWhenTheAnimationAllowsIt) {
  auto moving = View::create({0, 0, 100, 100});
  window->addSubview(moving);
  // Without AnimationOptionAllowUserInteraction the animated view is skipped by hit-testing until
  // the one-second animation has finished.
  View::animate(1, [&] { moving->setAlpha(0.5); });
  EXPECT_EQ(window->hitTest({10, 10}), window);
  home.advance(1);
  EXPECT_EQ(window->hitTest({10, 10}), moving);
  View::animate(
      1, [&] { moving->setAlpha(1); }, nullptr, 0, AnimationOptionAllowUserInteraction);
  EXPECT_EQ(window->hitTest({10, 10}), moving);
}

TEST_F(TouchTest, TouchesGoToTheHitViewAndUnhandledOnesToItsSuperview) {
  auto outer = std::make_shared<Recorder>(Rect{0, 0, 300, 300});
  auto inner = View::create({50, 50, 100, 100});  // handles nothing: passes on
  outer->addSubview(inner);
  window->addSubview(outer);
  // inner is the hit view but handles nothing, so outer receives all four phases, both moves
  // included.
  drag({60, 60}, {70, 70});
  EXPECT_EQ(outer->calls, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
  Point seen;
  auto r2 = std::make_shared<Recorder>(Rect{10, 10, 10, 10});
  window->addSubview(r2);
  window->sendTouch(TouchPhase::Began, {15, 12});
  ASSERT_EQ(window->touchDispatcher().activeTouches().size(), 1u);
  // Read while the touch is still active: (15,12) in the window minus r2's origin (10,10) gives
  // (5,2).
  seen = window->touchDispatcher().activeTouches().begin()->second->locationInView(r2.get());
  window->sendTouch(TouchPhase::Ended, {15, 12});
  EXPECT_EQ(seen, (Point{5, 2}));
}

TEST_F(TouchTest, ButtonSendsTouchUpInsideOnlyWhenReleasedNearIt) {
  auto button = Button::create(ButtonType::Custom, {100, 100, 80, 40});
  window->addSubview(button);
  std::vector<std::string> events;
  button->addTarget([&](Control&) { events.push_back("inside"); }, ControlEventTouchUpInside);
  button->addTarget([&](Control&) { events.push_back("outside"); }, ControlEventTouchUpOutside);
  // The TouchDown targets see the button already highlighted, hence "down(lit)".
  button->addTarget([&](Control& c) { events.push_back(c.isHighlighted() ? "down(lit)" : "down"); },
                    ControlEventTouchDown);
  tap({120, 120});
  EXPECT_FALSE(button->isHighlighted());
  // Moving 150 points right releases outside the slop and sends TouchUpOutside; 60 points is still
  // within it and sends TouchUpInside.
  drag({120, 120}, {120 + 150, 120});  // beyond the 70-point slop
  drag({120, 120}, {120 + 60, 120});   // within it
  EXPECT_EQ(events, (std::vector<std::string>{"down(lit)", "inside", "down(lit)", "outside",
                                              "down(lit)", "inside"}));
  events.clear();
  // A disabled button sends nothing; its touches go on to what is under it in the chain.
  auto row = std::make_shared<Recorder>(Rect{0, 300, 375, 100});
  auto disabled = Button::create(ButtonType::Custom, {10, 10, 80, 40});
  // ControlEventAllEvents would catch anything the disabled button sent.
  disabled->addTarget([&](Control&) { events.push_back("disabled"); }, ControlEventAllEvents);
  disabled->setEnabled(false);
  row->addSubview(disabled);
  window->addSubview(row);
  tap({20, 320});
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(row->calls, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(TouchTest, RecognizerThatBeginsCancelsTheTouchInItsView) {
  auto view = std::make_shared<Recorder>(Rect{0, 0, 300, 300});
  window->addSubview(view);
  auto pan = std::make_shared<TestRecognizer>(/*onMove=*/true);
  std::vector<GestureRecognizerState> states;
  pan->addTarget([&](GestureRecognizer& r) { states.push_back(r.state()); });
  view->addGestureRecognizer(pan);
  // The first move begins the pan, which cancels the view's touch, so the view sees began then
  // cancelled. The target sees Began, then Changed on the second move, then Ended on the lift.
  drag({10, 10}, {100, 10});
  EXPECT_EQ(view->calls, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_EQ(states, (std::vector<GestureRecognizerState>{GestureRecognizerState::Began,
                                                         GestureRecognizerState::Changed,
                                                         GestureRecognizerState::Ended}));
  EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);  // reset once the touch lifted

  view->calls.clear();
  // Without cancellation the view keeps receiving the same touch alongside the recognizer.
  pan->setCancelsTouchesInView(false);
  drag({10, 10}, {100, 10});
  EXPECT_EQ(view->calls, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
}

// A delegate answering from fields.
class Gate : public GestureRecognizerDelegate {
 public:
  bool begin = true;
  bool receive = true;
  bool together = false;
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
  bool shouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
  bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                          GestureRecognizer&) override {
    return together;
  }
};

TEST_F(TouchTest, ArbitrationBetweenRecognizersOfOneTouch) {
  auto outer = View::create({0, 0, 300, 300});
  auto inner = View::create({0, 0, 100, 100});
  outer->addSubview(inner);
  window->addSubview(outer);
  auto innerTap = std::make_shared<TestRecognizer>();
  auto outerTap = std::make_shared<TestRecognizer>();
  int innerFired = 0, outerFired = 0;
  innerTap->addTarget([&](GestureRecognizer&) { ++innerFired; });
  outerTap->addTarget([&](GestureRecognizer&) { ++outerFired; });
  inner->addGestureRecognizer(innerTap);
  outer->addGestureRecognizer(outerTap);
  auto gate = std::make_shared<Gate>();

  struct Case {
    const char* name;
    bool begin, receive, together;
    int inner, outer;
  };
  // The inner recognizer wins by default; refusing to begin or to receive the touch hands the tap
  // to the outer one, and allowing simultaneous recognition fires both.
  const Case cases[] = {
      {"deepest wins", true, true, false, 1, 0},
      {"refused begin lets the outer one win", false, true, false, 0, 1},
      {"no touch for the inner one", true, false, false, 0, 1},
      {"both at once when allowed", true, true, true, 1, 1},
  };
  // Only the inner recognizer has the gate, so only its answers change between cases.
  innerTap->setDelegate(gate);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gate->begin = c.begin;
    gate->receive = c.receive;
    gate->together = c.together;
    innerFired = outerFired = 0;
    tap({10, 10});
    EXPECT_EQ(innerFired, c.inner);
    EXPECT_EQ(outerFired, c.outer);
  }
}

TEST_F(TouchTest, RecognizerWaitsForTheOneItRequiresToFail) {
  auto view = View::create({0, 0, 300, 300});
  window->addSubview(view);
  // "double" fails on movement or succeeds on a second lift; "single" must wait for it.
  class Double : public TestRecognizer {
   public:
    // A tap count below two leaves it in Possible, which keeps single waiting; movement fails it
    // through TestRecognizer::touchesMoved.
    void touchesEnded(const TouchSet& t) override {
      if (t.front()->tapCount() >= 2) setState(State::Recognized);
    }
  };
  auto single = std::make_shared<TestRecognizer>();
  auto dbl = std::make_shared<Double>();
  single->requireGestureRecognizerToFail(dbl);
  std::vector<std::string> fired;
  single->addTarget([&](GestureRecognizer&) { fired.push_back("single"); });
  dbl->addTarget([&](GestureRecognizer&) { fired.push_back("double"); });
  view->addGestureRecognizer(single);
  view->addGestureRecognizer(dbl);

  // After one tap double is still possible, so single may not fire yet.
  tap({50, 50});
  EXPECT_TRUE(fired.empty());  // single waits while double may still come
  // A second tap two points away is a double tap; double recognizes, and single, which needed it
  // to fail, never fires.
  tap({52, 50});
  EXPECT_EQ(fired, (std::vector<std::string>{"double"}));

  fired.clear();
  // A second of test time separates the next tap from the earlier pair.
  home.advance(1);
  tap({50, 50});
  dbl->setState(GestureRecognizerState::Failed);  // a real one fails on its timer
  EXPECT_EQ(fired, (std::vector<std::string>{"single"}));
}

TEST_F(TouchTest, SingleTapRecognizerOnAnAncestorLetsAButtonHaveTheTap) {
  auto cell = View::create({0, 0, 375, 100});
  auto button = Button::create(ButtonType::Custom, {10, 10, 40, 40});
  cell->addSubview(button);
  window->addSubview(cell);
  // single=true makes this recognizer yield to controls, so a tap on the button goes to the button
  // and a tap elsewhere in the cell goes to the recognizer.
  auto tapRecognizer = std::make_shared<TestRecognizer>(false, /*single=*/true);
  int taps = 0, clicks = 0;
  tapRecognizer->addTarget([&](GestureRecognizer&) { ++taps; });
  button->addTarget([&](Control&) { ++clicks; }, ControlEventTouchUpInside);
  cell->addGestureRecognizer(tapRecognizer);
  tap({20, 20});
  tap({200, 50});
  // Only the tap at (20,20) hits the button; the one at (200,50) is in the cell but outside the
  // button.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace kit
