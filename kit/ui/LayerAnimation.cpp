/*
 * Maps progress through timing curves and computes keyed animation values over time.
 * activeDuration gives the span of all repetitions. valueAt folds the elapsed time into a single
 * cycle, mirrors the second half when autoreversing, applies the timing curve and hands the
 * fraction to the subclass's interpolate. BasicAnimation blends two numbers and KeyframeAnimation
 * walks a list of values. NaN means the animation has no effect at that time.
 */
#include "kit/ui/LayerAnimation.h"

#include <algorithm>

#include "kit/foundation/RunLoop.h"

namespace kit {

namespace {

// A cubic bezier timing curve through (0,0), (x1,y1), (x2,y2), (1,1): solve x for t, return y.
double bezierTiming(double x1, double y1, double x2, double y2, double x) {
  auto bx = [&](double t) {
    return 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t;
  };
  auto by = [&](double t) {
    return 3 * (1 - t) * (1 - t) * t * y1 + 3 * (1 - t) * t * t * y2 + t * t * t;
  };
  // Bisection for the t whose bx equals x, which relies on bx rising with t. That holds here
  // because every x control point used lies in 0..1. Forty halvings narrow t to about 2^-40.
  double lo = 0, hi = 1, t = x;
  for (int i = 0; i < 40; ++i) {
    t = (lo + hi) / 2;
    if (bx(t) < x)
      lo = t;
    else
      hi = t;
  }
  return by(t);
}

}  // namespace

double applyTiming(TimingFunction timing, double p) {
  // Out-of-range progress is clamped, so values below 0 or above 1 give the curve's end values.
  p = std::clamp(p, 0.0, 1.0);
  switch (timing) {
    case TimingFunction::Linear:
      return p;
    case TimingFunction::EaseIn:
      return bezierTiming(0.42, 0, 1, 1, p);
    case TimingFunction::EaseOut:
      return bezierTiming(0, 0, 0.58, 1, p);
    case TimingFunction::EaseInEaseOut:
      return bezierTiming(0.42, 0, 0.58, 1, p);
    case TimingFunction::Default:
      return bezierTiming(0.25, 0.1, 0.25, 1, p);
  }
  // Reached only for a value outside the listed enumerators, which is treated as linear.
  return p;
}

double currentMediaTime() { return RunLoop::main().now(); }

double LayerAnimation::activeDuration() const {
  // A zero or negative duration has no active span.
  if (duration <= 0) return 0;
  double cycle = duration * (autoreverses ? 2 : 1);
  if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
  // A repeatCount of 0 or less counts as one run, and fractions are kept: duration 0.25,
  // autoreversing, repeatCount 1.5 gives 0.5 × 1.5 = 0.75.
  double count = repeatCount > 0 ? repeatCount : 1;
  return cycle * count;
}

double LayerAnimation::valueAt(double elapsed) const {
  const double none = std::numeric_limits<double>::quiet_NaN();
  if (elapsed < 0) return none;
  double total = activeDuration();
  // A zero-duration animation shows its end value at once, or nothing if removed on completion.
  if (duration <= 0)
    return removedOnCompletion ? none : interpolate(applyTiming(timingFunction, 1));
  if (elapsed >= total) {
    if (removedOnCompletion) return none;
    // A retained animation holds its final frame by clamping to the total.
    elapsed = total;
  }
  double cycle = duration * (autoreverses ? 2 : 1);
  double inCycle = std::fmod(elapsed, cycle);
  // At the exact end, fmod gives 0, which would show the start value. A full cycle is used
  // instead. Duration 1, repeatCount 2, elapsed 2 gives fraction 1. With autoreverse the cycle is
  // 2, and the fraction 2 mirrors to 0, the start value where a reversed run ends.
  if (elapsed > 0 && inCycle == 0 && elapsed >= total) inCycle = cycle;
  double fraction = inCycle / duration;
  // The return half of the cycle is mirrored: 1.5 becomes 0.5.
  if (autoreverses && fraction > 1) fraction = 2 - fraction;
  fraction = std::clamp(fraction, 0.0, 1.0);
  return interpolate(applyTiming(timingFunction, fraction));
}

std::shared_ptr<BasicAnimation> BasicAnimation::create(std::string keyPath) {
  auto a = std::make_shared<BasicAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

double BasicAnimation::interpolate(double f) const { return fromValue + (toValue - fromValue) * f; }

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::create(std::string keyPath) {
  auto a = std::make_shared<KeyframeAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

double KeyframeAnimation::interpolate(double f) const {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  if (values.size() == 1) return values.front();
  // keyTimes count only when there is one per value. Otherwise the times are spaced evenly: three
  // values give 0, 0.5 and 1.
  std::vector<double> times = keyTimes;
  if (times.size() != values.size()) {
    times.clear();
    for (size_t i = 0; i < values.size(); ++i)
      times.push_back(double(i) / double(values.size() - 1));
  }
  if (f <= times.front()) return values.front();
  for (size_t i = 1; i < values.size(); ++i) {
    if (f <= times[i]) {
      double span = times[i] - times[i - 1];
      // A zero-length segment jumps straight to its later value.
      double local = span > 0 ? (f - times[i - 1]) / span : 1;
      return values[i - 1] + (values[i] - values[i - 1]) * local;
    }
  }
  // Progress past the last key time holds the last value.
  return values.back();
}

}  // namespace kit
