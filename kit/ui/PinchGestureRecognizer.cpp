/*
 * Follows the span between the first two tracked touches. It begins once that span has moved
 * kHysteresis points from its value when two were down. After that it multiplies scale_ by each
 * step's ratio and times the steps on the main run loop's clock. A lift or a cancel ends the
 * pinch, or fails it if it had not yet begun.
 */
#include "kit/ui/PinchGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/RunLoop.h"

namespace kit {

std::shared_ptr<PinchGestureRecognizer> PinchGestureRecognizer::create() {
  return std::make_shared<PinchGestureRecognizer>();
}

// Skips touches in `except`; with fewer than two others it returns 0, which the callers here treat
// as no pinch.
double PinchGestureRecognizer::span(const TouchSet& except) const {
  std::vector<Point> points;
  for (const auto& touch : trackedTouches()) {
    if (std::find(except.begin(), except.end(), touch) != except.end()) continue;
    points.push_back(touch->locationInWindow());
    if (points.size() == 2) break;
  }
  if (points.size() < 2) return 0;
  return std::hypot(points[1].x - points[0].x, points[1].y - points[0].y);
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&) {
  if (state() != State::Possible || twoDown_) return;
  const double s = span();
  if (s > 0) {
    twoDown_ = true;
    startSpan_ = s;
    lastSpan_ = s;
    lastTime_ = RunLoop::main().now();
    scale_ = 1;
  }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&) {
  if (!twoDown_) return;
  const double s = span();
  if (s <= 0 || lastSpan_ <= 0) return;
  const double now = RunLoop::main().now();
  // The ratio is against the last span, not the start, so a setScale() between moves re-bases the
  // scale: with the scale set to 1 and the span going from 100 to 110, the scale becomes 1.1.
  const double factor = s / lastSpan_;
  if (state() == State::Possible) {
    if (std::fabs(s - startSpan_) < kHysteresis) return;
    scale_ = s / startSpan_;
    velocity_ = 0;
    lastSpan_ = s;
    lastTime_ = now;
    setState(State::Began);
    return;
  }
  if (state() != State::Began && state() != State::Changed) return;
  const double dt = now - lastTime_;
  // A factor of 1.1 at scale 1 over 0.05 s gives a velocity of 2 per second; a zero dt keeps the
  // previous velocity.
  if (dt > 0) velocity_ = (factor - 1) * scale_ / dt;
  scale_ *= factor;
  lastSpan_ = s;
  lastTime_ = now;
  setState(State::Changed);
}

void PinchGestureRecognizer::touchesEnded(const TouchSet& touches) {
  if (state() == State::Began || state() == State::Changed) {
    // One finger up ends the pinch.
    setState(State::Ended);
  } else if (state() == State::Possible && trackedTouches().size() <= touches.size()) {
    setState(State::Failed);
  }
}

void PinchGestureRecognizer::touchesCancelled(const TouchSet&) {
  if (state() == State::Began || state() == State::Changed) {
    setState(State::Cancelled);
  } else if (state() == State::Possible) {
    setState(State::Failed);
  }
}

void PinchGestureRecognizer::reset() {
  GestureRecognizer::reset();
  twoDown_ = false;
  velocity_ = 0;
  startSpan_ = lastSpan_ = 0;
}

}  // namespace kit
