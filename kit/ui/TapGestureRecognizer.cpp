/*
 * Counts taps, and the fingers in each tap, as the touch callbacks arrive. It fails on too many
 * fingers, on a finger moving too far, on a cancel, or when the gap timer fires between taps, and
 * it recognises when the last required tap lifts. `down_` counts the fingers down now,
 * `touchesInThisTap_` every finger that joined the current tap, and `taps_` the finished taps.
 * `reset` clears all three and cancels the timer.
 */
#include "kit/ui/TapGestureRecognizer.h"

#include <cmath>

#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/View.h"

namespace kit {

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create() {
  return std::make_shared<TapGestureRecognizer>();
}

bool TapGestureRecognizer::yieldsToControls() const {
  // Any multi-tap or multi-finger recogniser keeps taps from controls.
  return numberOfTapsRequired_ == 1 && numberOfTouchesRequired_ == 1;
}

Point TapGestureRecognizer::locationInView(const View* view) const {
  // After the last lift no touch is tracked, so the lift point is returned instead: it is kept in
  // window coordinates and converted to the view, or returned as is when `view` is null.
  if (!trackedTouches().empty()) return GestureRecognizer::locationInView(view);
  return view ? view->convertPointFrom(lastLocation_, nullptr) : lastLocation_;
}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches) {
  if (state() != State::Possible) return;
  // A new touch during the gap stops the timer from failing the recogniser.
  gapTimer_.cancel();
  // The first finger of a tap restarts the per-tap count, and its point becomes the anchor that
  // every finger's movement is measured from.
  if (down_ == 0) {
    touchesInThisTap_ = 0;
    tapStart_ = touches.front()->locationInWindow();
  }
  down_ += touches.size();
  touchesInThisTap_ += touches.size();
  // With one finger required, a second finger gives 2 > 1 and fails at once.
  if (touchesInThisTap_ > numberOfTouchesRequired_) setState(State::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches) {
  if (state() != State::Possible) return;
  for (const auto& touch : touches) {
    const Point p = touch->locationInWindow();
    // A move of (6, 8) is exactly 10 away and still passes; anything farther fails.
    if (std::hypot(p.x - tapStart_.x, p.y - tapStart_.y) > kAllowableMovement) {
      setState(State::Failed);
      return;
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches) {
  if (state() != State::Possible) return;
  // More lifts than counted fingers clamp to 0 instead of wrapping around.
  down_ = touches.size() >= down_ ? 0 : down_ - touches.size();
  lastLocation_ = touches.front()->locationInWindow();
  if (down_ > 0) return;
  // Too few fingers also fail: with two required, a one-finger tap gives 1 != 2.
  if (touchesInThisTap_ != numberOfTouchesRequired_) {
    setState(State::Failed);
    return;
  }
  ++taps_;
  if (taps_ >= numberOfTapsRequired_) {
    setState(State::Recognized);
    return;
  }
  // Wait for the next tap; it must begin soon.
  gapTimer_ = DelayedCall(kMaximumTapGap, weakly(this, [](TapGestureRecognizer& self) {
                            if (self.state() == State::Possible) self.setState(State::Failed);
                          }));
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&) {
  if (state() == State::Possible) setState(State::Failed);
}

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  taps_ = 0;
  down_ = 0;
  touchesInThisTap_ = 0;
  gapTimer_.cancel();
}

}  // namespace kit
