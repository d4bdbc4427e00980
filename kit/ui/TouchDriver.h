#pragma once
// Synthesises real touches on a window, as a finger would make them, and moves the main run
// loop's manual clock as it goes (one frame, 1/60 s, between events), so recognisers, controls,
// scroll views and their timers all see a believable sequence. Points are in window
// coordinates; a view stands for its centre.
//
// Synthetic input for tests (kit::testing::TestHome gives them the manual clock) and for the
// shell's headless tour, which runs the app on the manual clock too. Nothing here calls an
// action directly.

#include <string>

#include "kit/ui/Geometry.h"
#include "kit/ui/Touch.h"

namespace kit {

class View;
class Window;

class TouchDriver {
 public:
  explicit TouchDriver(Window& window);

  static constexpr double kFrame = 1.0 / 60.0;
  // How long a tap's finger stays down.
  static constexpr double kTapDuration = 0.05;

  // The centre of `view` in window coordinates.
  static Point centerOf(const View& view);

  void tap(Point point);
  void tap(const View& view);
  // Two taps 0.1 s apart at the same place.
  void doubleTap(Point point);
  void doubleTap(const View& view);
  // Presses for `duration` seconds (in frames, so timers fire on the way), then lifts.
  void longPress(Point point, double duration);
  void longPress(const View& view, double duration);
  // Moves a finger from `from` by `by` in `duration` seconds and lifts it moving at
  // `releaseVelocity` (points per second; zero: the finger rests for its last frame).
  void drag(Point from, Point by, double duration = 0.25, Point releaseVelocity = {});
  void drag(const View& view, Point by, double duration = 0.25, Point releaseVelocity = {});
  // A quick flick: `by` in 0.1 s, lifted at full speed.
  void swipe(Point from, Point by);
  void swipe(const View& view, Point by);
  // Two fingers 100 points apart around `center`, spreading (scale > 1) or closing to
  // 100 × scale points in `duration` seconds.
  void pinch(Point center, double scale, double duration = 0.3);
  void pinch(const View& view, double scale, double duration = 0.3);
  // Types `text` into the first responder (a text field or text view), one character per frame;
  // false when no text input is first responder.
  bool typeText(const std::string& text);
  // The return key on the first responder; false when no text input is first responder.
  bool pressReturn();

  // Lets `seconds` pass on the manual clock (timers, animations, deceleration).
  void wait(double seconds);

 private:
  void send(TouchPhase phase, Point point, int id);
  int nextId();

  Window& window_;
  int nextTouchId_ = 1;
};

}  // namespace kit
