// The wheel's fingers on a real window: a drag's finger follows the notches and lifts only once
// the wheel has rested; a pinch's fingers spread and close around the pointer, never closer than
// the least span; starting one gesture lifts the other's fingers; the desktop's wheel event is
// read as the member turned it.

#include "shell/WheelGestures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "ShellWindowFixture.h"
#include "kit/foundation/RunLoop.h"

namespace mirthly::shell {
namespace {

class WheelGesturesTest : public ShellWindowFixture {
 protected:
  // The fingers down on the window, by identifier, where they are.
  std::map<int, kit::Point> fingers() const {
    std::map<int, kit::Point> down;
    for (const auto& [id, touch] : window->touchDispatcher().activeTouches())
      down[id] = touch->locationInWindow();
    return down;
  }
  double span() const {
    const auto down = fingers();
    return down.at(WheelGestures::kPinchTouchB).x - down.at(WheelGestures::kPinchTouchA).x;
  }
  static std::vector<int> ids(const std::map<int, kit::Point>& down) {
    std::vector<int> out;
    for (const auto& entry : down) out.push_back(entry.first);
    return out;
  }

  WheelGestures wheel;
};

TEST_F(WheelGesturesTest, TheDragsFingerFollowsTheNotchesAndLiftsOnceTheWheelHasRested) {
  EXPECT_EQ(wheel.idleEnd(), std::numeric_limits<double>::infinity());
  wheel.drag(*window, 0, -1, {100, 400});  // towards the member: the finger moves up
  home.advance(0.05);
  wheel.drag(*window, 1, -1, {300, 100});  // a finger already down stays where it went
  const double last = kit::RunLoop::main().now();
  EXPECT_EQ(fingers(), (std::map<int, kit::Point>{{WheelGestures::kWheelTouch,
                                                   {100 - WheelGestures::kWheelStep,
                                                    400 - 2 * WheelGestures::kWheelStep}}}));
  EXPECT_DOUBLE_EQ(wheel.idleEnd(), last + WheelGestures::kWheelIdleSeconds);

  // Resting a little less than the idle time, the finger stays down; the next notch carries on.
  home.advance(WheelGestures::kWheelIdleSeconds - 0.01);
  wheel.endIfIdle(window.get());
  EXPECT_EQ(fingers().size(), 1u);
  home.advance(0.02);
  wheel.endIfIdle(window.get());
  EXPECT_TRUE(fingers().empty());
  EXPECT_EQ(wheel.idleEnd(), std::numeric_limits<double>::infinity());
}

TEST_F(WheelGesturesTest, ThePinchSpreadsAndClosesAroundThePointerNeverCloserThanTheLeastSpan) {
  const kit::Point pointer{187.5, 333};
  wheel.pinch(*window, 2, pointer);
  EXPECT_NEAR(span(), WheelGestures::kPinchSpan * std::pow(WheelGestures::kPinchStep, 2), 1e-9);
  const auto down = fingers();
  EXPECT_DOUBLE_EQ(
      (down.at(WheelGestures::kPinchTouchA).x + down.at(WheelGestures::kPinchTouchB).x) / 2,
      pointer.x);
  EXPECT_EQ(down.at(WheelGestures::kPinchTouchA).y, pointer.y);
  EXPECT_EQ(down.at(WheelGestures::kPinchTouchB).y, pointer.y);

  // Turned far towards the member the fingers stop at the least span, and grow from there.
  wheel.pinch(*window, -60, pointer);
  EXPECT_DOUBLE_EQ(span(), WheelGestures::kPinchLeastSpan);
  wheel.pinch(*window, 1, pointer);
  EXPECT_NEAR(span(), WheelGestures::kPinchLeastSpan * WheelGestures::kPinchStep, 1e-9);

  home.advance(WheelGestures::kWheelIdleSeconds + 0.01);
  wheel.endIfIdle(window.get());
  EXPECT_TRUE(fingers().empty());
}

TEST_F(WheelGesturesTest, StartingADragLiftsThePinchsFingersAndAPinchTheDragsFinger) {
  wheel.drag(*window, 0, 1, {100, 300});
  wheel.pinch(*window, 1, {100, 300});
  EXPECT_EQ(ids(fingers()),
            (std::vector<int>{WheelGestures::kPinchTouchA, WheelGestures::kPinchTouchB}));
  wheel.drag(*window, 0, 1, {100, 300});
  EXPECT_EQ(ids(fingers()), (std::vector<int>{WheelGestures::kWheelTouch}));
  wheel.end(window.get());
  EXPECT_TRUE(fingers().empty());
  EXPECT_EQ(wheel.idleEnd(), std::numeric_limits<double>::infinity());
}

TEST_F(WheelGesturesTest, TheDesktopsWheelEventIsReadAsTheMemberTurnedIt) {
  struct Case {
    const char* turn;
    Uint32 direction;
    SDL_Keymod mods;
    std::vector<int> fingers;
    double dy;  // how far the drag's finger moved down
  };
  const Case cases[] = {
      {"away", SDL_MOUSEWHEEL_NORMAL, KMOD_NONE, {WheelGestures::kWheelTouch}, 40},
      {"away, flipped", SDL_MOUSEWHEEL_FLIPPED, KMOD_NONE, {WheelGestures::kWheelTouch}, -40},
      {"away with Ctrl",
       SDL_MOUSEWHEEL_NORMAL,
       KMOD_LCTRL,
       {WheelGestures::kPinchTouchA, WheelGestures::kPinchTouchB},
       0},
  };
  const kit::Point pointer{187.5, 333};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    SDL_SetModState(c.mods);
    SDL_MouseWheelEvent event{};
    event.type = SDL_MOUSEWHEEL;
    event.y = 1;
    event.direction = c.direction;
    wheel.wheel(*window, event, pointer);
    SDL_SetModState(KMOD_NONE);
    const auto down = fingers();
    EXPECT_EQ(ids(down), c.fingers);
    if (c.dy != 0) {
      EXPECT_DOUBLE_EQ(down.at(WheelGestures::kWheelTouch).y, pointer.y + c.dy);
    } else {
      EXPECT_GT(span(), WheelGestures::kPinchSpan);
    }
    wheel.end(window.get());
  }
}

}  // namespace
}  // namespace mirthly::shell
