#pragma once
// The mouse wheel as fingers on the phone. The wheel drags what is under the pointer: a finger
// goes down there at the first notch and moves a step per notch, and it lifts once the wheel
// has rested for the idle time. With Ctrl held the wheel pinches around the pointer: two fingers
// spread or close by a factor per notch, never closer than the least span, and lift the same
// way. A drag and a pinch never overlap: starting one ends the other.

#include <SDL.h>

#include <optional>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/TouchDispatcher.h"

namespace kit {
class Window;
}

namespace mirthly::shell {

class WheelGestures {
 public:
  // Points the wheel moves per notch.
  static constexpr double kWheelStep = 40;
  // A wheel drag ends this long after the last notch.
  static constexpr double kWheelIdleSeconds = 0.15;
  // Touch identifier of the wheel's finger.
  static constexpr int kWheelTouch = 2;
  // Ctrl + wheel: two fingers this far apart (points) around the pointer, spread or closed by
  // this factor per notch, never closer than the least span.
  static constexpr double kPinchSpan = 100;
  static constexpr double kPinchStep = 1.1;
  static constexpr double kPinchLeastSpan = 10;
  static constexpr int kPinchTouchA = 3;
  static constexpr int kPinchTouchB = 4;

  // One wheel event with the pointer at `pointer` (points): a pinch with Ctrl held, else a drag.
  void wheel(kit::Window& window, const SDL_MouseWheelEvent& event, kit::Point pointer);
  // `dx`, `dy` notches (right, away from the member) drag from `pointer`.
  void drag(kit::Window& window, double dx, double dy, kit::Point pointer);
  // `notches` away from the member spread the fingers around `pointer`; towards, they close.
  void pinch(kit::Window& window, double notches, kit::Point pointer);
  // Lifts the fingers once the wheel has rested for kWheelIdleSeconds (run-loop time).
  void endIfIdle(kit::Window* window);
  // Lifts the fingers now; without a window they are forgotten.
  void end(kit::Window* window);
  // When the gesture under way lifts unless the wheel turns again; infinity without one.
  double idleEnd() const;

 private:
  // The Ctrl + wheel pinch under way: its centre and the fingers' span (points).
  struct WheelPinch {
    kit::Point center;
    double span = kPinchSpan;
  };
  static std::vector<kit::TouchInput> pinchFingers(const WheelPinch& pinch);

  std::optional<kit::Point> wheelFinger_;
  std::optional<WheelPinch> wheelPinch_;
  double lastWheel_ = 0;
};

}  // namespace mirthly::shell
