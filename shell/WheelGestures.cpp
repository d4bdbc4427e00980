/*
 * Turns SDL wheel events into synthetic touches on a kit::Window: one finger for a drag, two for a
 * Ctrl pinch. It keeps the gesture under way and the run-loop time of the last notch; the caller
 * uses idleEnd and endIfIdle to lift the fingers after the wheel rests.
 */
#include "shell/WheelGestures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Window.h"

namespace mirthly::shell {

void WheelGestures::wheel(kit::Window& window, const SDL_MouseWheelEvent& event,
                          kit::Point pointer) {
  double dx = event.x;
  double dy = event.y;
  // Flipped scrolling is turned back, so notch signs mean the same on every system.
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) {
    dx = -dx;
    dy = -dy;
  }
  // Ctrl is read when the event is handled, and only the vertical notches pinch.
  if ((SDL_GetModState() & KMOD_CTRL) != 0) {
    pinch(window, dy, pointer);
    return;
  }
  drag(window, dx, dy, pointer);
}

void WheelGestures::drag(kit::Window& window, double dx, double dy, kit::Point pointer) {
  // Ending the pinch first keeps the two gestures from overlapping.
  if (wheelPinch_) end(&window);
  if (!wheelFinger_) {
    wheelFinger_ = pointer;
    window.sendTouch(kit::TouchPhase::Began, *wheelFinger_, kWheelTouch);
  }
  // Turning the wheel away from you shows what is above: the finger moves down.
  wheelFinger_->x -= dx * kWheelStep;
  // One notch away (dy = 1) moves the finger 40 points down; one to the right (dx = 1) moves it 40
  // points left.
  wheelFinger_->y += dy * kWheelStep;
  window.sendTouch(kit::TouchPhase::Moved, *wheelFinger_, kWheelTouch);
  // The run loop's clock, like every other timing of the app (a manual one in tests).
  lastWheel_ = kit::RunLoop::main().now();
}

void WheelGestures::pinch(kit::Window& window, double notches, kit::Point pointer) {
  if (wheelFinger_) end(&window);
  if (!wheelPinch_) {
    wheelPinch_ = WheelPinch{pointer, kPinchSpan};
    window.sendTouches(kit::TouchPhase::Began, pinchFingers(*wheelPinch_));
  }
  // Turning the wheel away from you spreads the fingers: the picture grows.
  wheelPinch_->span = std::max(kPinchLeastSpan, wheelPinch_->span * std::pow(kPinchStep, notches));
  window.sendTouches(kit::TouchPhase::Moved, pinchFingers(*wheelPinch_));
  lastWheel_ = kit::RunLoop::main().now();
}

std::vector<kit::TouchInput> WheelGestures::pinchFingers(const WheelPinch& pinch) {
  return {{kPinchTouchA, {pinch.center.x - pinch.span / 2, pinch.center.y}},
          {kPinchTouchB, {pinch.center.x + pinch.span / 2, pinch.center.y}}};
}

void WheelGestures::endIfIdle(kit::Window* window) {
  if (!wheelFinger_ && !wheelPinch_) return;
  // Compares with the same run-loop clock that set lastWheel_.
  if (kit::RunLoop::main().now() - lastWheel_ < kWheelIdleSeconds) return;
  end(window);
}

void WheelGestures::end(kit::Window* window) {
  // Without a window the state is still cleared; only the Ended touches are skipped.
  if (wheelFinger_ && window) window->sendTouch(kit::TouchPhase::Ended, *wheelFinger_, kWheelTouch);
  wheelFinger_.reset();
  if (wheelPinch_ && window)
    window->sendTouches(kit::TouchPhase::Ended, pinchFingers(*wheelPinch_));
  wheelPinch_.reset();
}

double WheelGestures::idleEnd() const {
  if (!wheelFinger_ && !wheelPinch_) return std::numeric_limits<double>::infinity();
  // Returns the deadline itself, so the caller can wait until then.
  return lastWheel_ + kWheelIdleSeconds;
}

}  // namespace mirthly::shell
