/*
 * Tracks the centroid of all tracked touches as a pan, reporting translation from a start point
 * and velocity from the last two samples. Fingers joining or leaving move the start point by the
 * centroid's jump, so translation stays continuous. The pan begins once the centroid moves past
 * kHysteresis with an allowed finger count. reset stops tracking, but keeps the last location and
 * start, so translation stays readable after the gesture ends.
 */
#include "kit/ui/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/View.h"

namespace kit {

namespace {
// Fingers that rest this long before lifting release the pan with no velocity.
constexpr double kVelocityStaleAfter = 0.05;
}  // namespace

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::create() {
  return std::make_shared<PanGestureRecognizer>();
}

// Skips the touches in `except`; with none left it returns the last sampled location.
Point PanGestureRecognizer::centroidInWindow(const TouchSet& except) const {
  Point sum;
  size_t n = 0;
  for (const auto& touch : trackedTouches()) {
    if (std::find(except.begin(), except.end(), touch) != except.end()) continue;
    sum.x += touch->locationInWindow().x;
    sum.y += touch->locationInWindow().y;
    ++n;
  }
  if (n == 0) return lastLocation_;
  return {sum.x / n, sum.y / n};
}

size_t PanGestureRecognizer::remainingTouches(const TouchSet& leaving) const {
  size_t n = 0;
  for (const auto& touch : trackedTouches()) {
    if (std::find(leaving.begin(), leaving.end(), touch) == leaving.end()) ++n;
  }
  return n;
}

Point PanGestureRecognizer::windowVectorToView(Point vector, const View* view) const {
  if (!view) return vector;
  // The difference of two converted points: the bounds origin (a scroll view's offset) cancels.
  const Point a = view->convertPointFrom({0, 0}, nullptr);
  const Point b = view->convertPointFrom(vector, nullptr);
  return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::sample(Point location) {
  const double now = RunLoop::main().now();
  const double dt = now - lastTime_;
  // Samples taken at the same instant are skipped, avoiding a division by zero and keeping the
  // previous velocity.
  if (dt > 1e-9) {
    velocityInWindow_ = {(location.x - lastLocation_.x) / dt, (location.y - lastLocation_.y) / dt};
    velocityTime_ = now;
    lastLocation_ = location;
    lastTime_ = now;
  }
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches) {
  // The dispatcher adds the new touches to the tracked ones before this call.
  GestureRecognizer::touchesBegan(touches);
  // Fingers that were down before this call, with the new ones excluded.
  const size_t countBefore = remainingTouches(touches);
  const Point before = centroidInWindow(touches);
  const Point after = centroidInWindow();
  if (!tracking_) {
    tracking_ = true;
    startInWindow_ = after;
    lastLocation_ = after;
    lastTime_ = RunLoop::main().now();
    velocityInWindow_ = {};
    velocityTime_ = lastTime_;
  } else if (countBefore > 0) {
    // Another finger joined: keep the translation continuous.
    startInWindow_.x += after.x - before.x;
    startInWindow_.y += after.y - before.y;
    lastLocation_ = after;
  }
  touchCount_ = trackedTouches().size();
  // Too many fingers fail the pan only before it begins; later extra fingers are allowed.
  if (touchCount_ > maximumNumberOfTouches_ && state() == State::Possible) setState(State::Failed);
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches) {
  GestureRecognizer::touchesMoved(touches);
  if (!tracking_) return;
  const Point location = centroidInWindow();
  sample(location);
  const Point delta{location.x - startInWindow_.x, location.y - startInWindow_.y};
  if (state() == State::Possible) {
    const size_t n = trackedTouches().size();
    // A finger count outside the allowed range keeps waiting rather than failing.
    if (n < minimumNumberOfTouches_ || n > maximumNumberOfTouches_) return;
    // Movement under kHysteresis from the start leaves the pan Possible.
    if (std::hypot(delta.x, delta.y) < kHysteresis) return;
    if (!shouldBeginWithMovement(delta)) {
      setState(State::Failed);
      return;
    }
    setState(State::Began);
  } else if (state() == State::Began || state() == State::Changed) {
    setState(State::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches) {
  // The ending touches are still tracked during this call; the dispatcher drops them after.
  GestureRecognizer::touchesEnded(touches);
  const Point before = centroidInWindow();
  // before includes the lifting touches and after excludes them, so the start shifts by the
  // centroid's jump.
  if (remainingTouches(touches) > 0) {
    // A finger lifted but others remain: keep the translation continuous.
    const Point after = centroidInWindow(touches);
    startInWindow_.x += after.x - before.x;
    startInWindow_.y += after.y - before.y;
    lastLocation_ = after;
    return;
  }
  // The final centroid stays readable after tracking stops.
  lastLocation_ = before;
  if (state() == State::Began || state() == State::Changed) {
    setState(State::Ended);
  } else if (state() == State::Possible) {
    setState(State::Failed);
  }
}

void PanGestureRecognizer::touchesCancelled(const TouchSet& touches) {
  GestureRecognizer::touchesCancelled(touches);
  // The pan is cancelled or fails only when no tracked touch remains.
  if (remainingTouches(touches) > 0) return;
  if (state() == State::Began || state() == State::Changed) {
    setState(State::Cancelled);
  } else if (state() == State::Possible) {
    setState(State::Failed);
  }
}

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  // Start point and last location survive, so translationInView keeps the final value.
  tracking_ = false;
  touchCount_ = 0;
  velocityInWindow_ = {};
}

Point PanGestureRecognizer::translationInView(const View* view) const {
  // While tracking it uses the live centroid; afterwards, the last location.
  const Point location = tracking_ ? centroidInWindow() : lastLocation_;
  return windowVectorToView({location.x - startInWindow_.x, location.y - startInWindow_.y}, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
  // The window vector that shows as `translation` in the view (an inverse of the conversion).
  const Point unit = windowVectorToView({1, 0}, view);
  const Point unitY = windowVectorToView({0, 1}, view);
  // The 2 by 2 map's columns are the converted unit vectors, and its inverse gives the window
  // vector. A near-zero determinant leaves the translation unconverted.
  const double det = unit.x * unitY.y - unitY.x * unit.y;
  Point windowVector = translation;
  if (std::fabs(det) > 1e-12) {
    windowVector = {(translation.x * unitY.y - translation.y * unitY.x) / det,
                    (translation.y * unit.x - translation.x * unit.y) / det};
  }
  const Point location = tracking_ ? centroidInWindow() : lastLocation_;
  startInWindow_ = {location.x - windowVector.x, location.y - windowVector.y};
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
  // Velocity older than kVelocityStaleAfter reads as zero, so a finger that rested before lifting
  // flings nothing.
  if (RunLoop::main().now() - velocityTime_ > kVelocityStaleAfter) return {};
  return windowVectorToView(velocityInWindow_, view);
}

}  // namespace kit
