/*
 * Counts the fingers down in down_ and records the first one's location. When the required number
 * is reached, it arms a DelayedCall that moves the recogniser from Possible to Began. Until then,
 * too many fingers, a move beyond the allowable distance, a lift or a cancel makes it fail; once
 * begun, moves report Changed and a lift ends it. reset clears the count and the timer.
 */
#include "kit/ui/LongPressGestureRecognizer.h"

#include <cmath>

#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/Weakly.h"

namespace kit {

std::shared_ptr<LongPressGestureRecognizer> LongPressGestureRecognizer::create() {
  return std::make_shared<LongPressGestureRecognizer>();
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches) {
  if (state() != State::Possible) return;
  // Only the first batch's first touch sets the origin; all later movement is measured from it.
  if (down_ == 0) start_ = touches.front()->locationInWindow();
  down_ += touches.size();
  // More fingers than required fail the press at once.
  if (down_ > numberOfTouchesRequired_) {
    timer_.cancel();
    setState(State::Failed);
    return;
  }
  if (down_ < numberOfTouchesRequired_) return;
  // Armed each time the count reaches the requirement. The state check keeps a late firing from
  // overriding a state already reached.
  timer_ = DelayedCall(minimumPressDuration_, weakly(this, [](LongPressGestureRecognizer& self) {
                         if (self.state() == State::Possible) self.setState(State::Began);
                       }));
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches) {
  if (state() == State::Possible) {
    for (const auto& touch : touches) {
      const Point p = touch->locationInWindow();
      // Straight-line distance: with allowableMovement 10, a move of (6, 8) is exactly 10 and
      // passes, while (6, 9) fails.
      if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
        timer_.cancel();
        setState(State::Failed);
        return;
      }
    }
  } else if (state() == State::Began || state() == State::Changed) {
    setState(State::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches) {
  // Subtraction saturates at 0, so an unmatched lift never wraps the unsigned count.
  down_ = touches.size() >= down_ ? 0 : down_ - touches.size();
  timer_.cancel();
  if (state() == State::Began || state() == State::Changed) {
    setState(State::Ended);
  } else if (state() == State::Possible) {
    // Lifting any finger before the timer fires fails the press.
    setState(State::Failed);
  }
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet&) {
  timer_.cancel();
  if (state() == State::Began || state() == State::Changed) {
    setState(State::Cancelled);
  } else if (state() == State::Possible) {
    setState(State::Failed);
  }
}

void LongPressGestureRecognizer::reset() {
  // The base reset runs first, then the count and the timer are cleared.
  GestureRecognizer::reset();
  down_ = 0;
  timer_.cancel();
}

}  // namespace kit
