/*
 * Recognises a swipe from the travel of the first touch in each set. touchesBegan records the
 * start point and time when the first finger lands. touchesMoved checks each move against the
 * distance, straightness, speed and time limits and settles on Recognized or Failed. Lifting every
 * finger or a cancel while still Possible fails, and reset clears the count of fingers down.
 */
#include "kit/ui/SwipeGestureRecognizer.h"

#include <cmath>

#include "kit/foundation/RunLoop.h"

namespace kit {

std::shared_ptr<SwipeGestureRecognizer> SwipeGestureRecognizer::create() {
  return std::make_shared<SwipeGestureRecognizer>();
}

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches) {
  if (state() != State::Possible) return;
  if (down_ == 0) {
    start_ = touches.front()->locationInWindow();
    startTime_ = RunLoop::main().now();
  }
  down_ += touches.size();
  // Too many fingers fail at once. Too few just wait, because touchesMoved does nothing until the
  // count matches.
  if (down_ > numberOfTouchesRequired_) setState(State::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches) {
  if (state() != State::Possible || down_ != numberOfTouchesRequired_) return;
  const double elapsed = RunLoop::main().now() - startTime_;
  if (elapsed > kMaximumDuration) {
    setState(State::Failed);
    return;
  }
  const Point p = touches.front()->locationInWindow();
  const double dx = p.x - start_.x;
  const double dy = p.y - start_.y;
  const bool horizontal = std::fabs(dx) >= std::fabs(dy);
  const double along = horizontal ? std::fabs(dx) : std::fabs(dy);
  const double across = horizontal ? std::fabs(dy) : std::fabs(dx);
  // The stroke is still too short, so it stays Possible without any judgement of direction.
  if (along < kMinimumDistance) return;
  unsigned moved;
  if (horizontal) {
    moved = dx > 0 ? SwipeGestureRecognizerDirectionRight : SwipeGestureRecognizerDirectionLeft;
  } else {
    moved = dy > 0 ? SwipeGestureRecognizerDirectionDown : SwipeGestureRecognizerDirectionUp;
  }
  // A stroke that wanders more than half as far sideways, or dawdles, is not a swipe.
  const bool quick = elapsed <= 0 || along / elapsed >= kMinimumSpeed;
  if ((direction_ & moved) && across <= along / 2 && quick) {
    setState(State::Recognized);
  } else {
    setState(State::Failed);
  }
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches) {
  // The subtraction stops at zero, so the unsigned count never wraps.
  down_ = touches.size() >= down_ ? 0 : down_ - touches.size();
  if (state() == State::Possible && down_ == 0) setState(State::Failed);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet&) {
  if (state() == State::Possible) setState(State::Failed);
}

void SwipeGestureRecognizer::reset() {
  GestureRecognizer::reset();
  down_ = 0;
}

}  // namespace kit
