/*
 * Turns gestures into timed sequences of touch phases sent to one window, and advances the main
 * run loop's clock between events so that timers and recognisers see the events spread out in
 * time. Each single-finger gesture takes a fresh id, sends Began, steps the clock frame by frame
 * with Moved events where the finger travels, then sends Ended and calls wait(0) so work queued by
 * the release runs before the call returns. The View overloads first resolve to the view's centre
 * in window coordinates. The text helpers go through whichever text input is first responder.
 */
#include "kit/ui/TouchDriver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Strings.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
constexpr double kDoubleTapGap = 0.1;
constexpr double kPinchSpan = 100;
constexpr double kSwipeDuration = 0.1;

// Rounds a duration to whole frames, never fewer than one. For example, 0.25 s is 15 frames, and 0
// s still gives 1, so the loops below always make at least one step.
int framesFor(double seconds) {
  return std::max(1, static_cast<int>(std::lround(seconds / TouchDriver::kFrame)));
}
}  // namespace

TouchDriver::TouchDriver(Window& window) : window_(window) {}

Point TouchDriver::centerOf(const View& view) {
  const Rect b = view.bounds();
  // Converting to a null view gives window (root) coordinates.
  return view.convertPointTo(b.center(), nullptr);
}

// Ids start at 1 and only grow, so two touches from one driver never share an id.
int TouchDriver::nextId() { return nextTouchId_++; }

void TouchDriver::send(TouchPhase phase, Point point, int id) {
  window_.sendTouch(phase, point, id);
}

void TouchDriver::wait(double seconds) { RunLoop::main().advance(seconds); }

void TouchDriver::tap(Point point) {
  const int id = nextId();
  send(TouchPhase::Began, point, id);
  wait(kTapDuration);
  send(TouchPhase::Ended, point, id);
  // A zero-second advance lets work posted by the release run before the gesture returns.
  wait(0);
}

void TouchDriver::tap(const View& view) { tap(centerOf(view)); }

void TouchDriver::doubleTap(Point point) {
  tap(point);
  wait(kDoubleTapGap);
  tap(point);
}

void TouchDriver::doubleTap(const View& view) { doubleTap(centerOf(view)); }

void TouchDriver::longPress(Point point, double duration) {
  const int id = nextId();
  send(TouchPhase::Began, point, id);
  const int frames = framesFor(duration);
  // Waiting frame by frame, rather than once, lets timers due during the press fire at their own
  // times. For example, 0.5 s becomes 30 waits of 1/60 s.
  for (int i = 0; i < frames; ++i) wait(duration / frames);
  send(TouchPhase::Ended, point, id);
  wait(0);
}

void TouchDriver::longPress(const View& view, double duration) {
  longPress(centerOf(view), duration);
}

void TouchDriver::drag(Point from, Point by, double duration, Point releaseVelocity) {
  const int id = nextId();
  const bool flick = releaseVelocity.x != 0 || releaseVelocity.y != 0;
  // The last frame moves at the release velocity; the frames before cover the rest evenly.
  const Point last{flick ? releaseVelocity.x * kFrame : 0, flick ? releaseVelocity.y * kFrame : 0};
  const int frames = framesFor(duration);
  // At least one even step, so a one-frame drag still divides by a nonzero count.
  const int even = std::max(1, frames - 1);
  // With by (150,0), 0.25 s and release velocity (600,0), last is 10 and rest is 140. That gives
  // 14 steps of 10 and then a final frame of 10. With no flick, last is zero, the even steps
  // already reach `by`, and the final Moved repeats that point.
  const Point rest{by.x - last.x, by.y - last.y};
  send(TouchPhase::Began, from, id);
  Point at = from;
  for (int i = 1; i <= even; ++i) {
    wait(kFrame);
    at = {from.x + rest.x * i / even, from.y + rest.y * i / even};
    send(TouchPhase::Moved, at, id);
  }
  // Either the flick's last frame, or a frame of rest so the release carries no speed.
  wait(kFrame);
  at = {from.x + by.x, from.y + by.y};
  send(TouchPhase::Moved, at, id);
  send(TouchPhase::Ended, at, id);
  wait(0);
}

void TouchDriver::drag(const View& view, Point by, double duration, Point releaseVelocity) {
  drag(centerOf(view), by, duration, releaseVelocity);
}

void TouchDriver::swipe(Point from, Point by) {
  // Release velocity is the average speed. For by (60,0), that is 600 points/s. Six frames give
  // five even steps of 10, and the last frame covers the final 10.
  drag(from, by, kSwipeDuration, {by.x / kSwipeDuration, by.y / kSwipeDuration});
}

void TouchDriver::swipe(const View& view, Point by) { swipe(centerOf(view), by); }

void TouchDriver::pinch(Point center, double scale, double duration) {
  const int a = nextId();
  const int b = nextId();
  // Both fingers sit on a horizontal line through center, span apart, and keep the ids a and b for
  // the whole gesture.
  auto fingers = [&](double span) {
    return std::vector<TouchInput>{{a, {center.x - span / 2, center.y}},
                                   {b, {center.x + span / 2, center.y}}};
  };
  window_.sendTouches(TouchPhase::Began, fingers(kPinchSpan));
  const int frames = framesFor(duration);
  for (int i = 1; i <= frames; ++i) {
    wait(kFrame);
    // The span grows linearly from 100 to 100 × scale. With scale 2 and 0.3 s there are 18 frames,
    // and frame 9 is at 150.
    const double span = kPinchSpan * (1 + (scale - 1) * i / frames);
    window_.sendTouches(TouchPhase::Moved, fingers(span));
  }
  wait(kFrame);
  window_.sendTouches(TouchPhase::Ended, fingers(kPinchSpan * scale));
  wait(0);
}

void TouchDriver::pinch(const View& view, double scale, double duration) {
  pinch(centerOf(view), scale, duration);
}

bool TouchDriver::typeText(const std::string& text) {
  // Grapheme clusters keep a multi-code-point character together in one insertText call.
  for (const std::string& character : graphemeClusters(text)) {
    // The first responder is looked up again for each character, since inserting may change it. On
    // failure, characters already inserted stay.
    const auto responder = window_.firstResponder();
    TextInput* input = TextInput::of(responder.get());
    if (!input) return false;
    input->insertText(character);
    wait(kFrame);
  }
  return true;
}

bool TouchDriver::pressReturn() {
  const auto responder = window_.firstResponder();
  TextInput* input = TextInput::of(responder.get());
  if (!input) return false;
  input->pressReturn();
  wait(0);
  return true;
}

}  // namespace kit
