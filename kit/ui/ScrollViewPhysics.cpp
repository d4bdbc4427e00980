/*
 * Evaluates closed-form formulas for one scroll axis: exponential decay, a critically damped
 * spring, cubic easing curves, and the rubber-band mapping with its inverse. Each function depends
 * only on its arguments, so the state at any elapsed time is computed directly rather than by
 * stepping.
 */
#include "kit/ui/ScrollViewPhysics.h"

#include <cmath>

namespace kit::scrollphysics {

AxisState decay(double offset, double velocity, double rate, double elapsed) {
  // v(t) = v0 * rate^(1000 t); x(t) = x0 + v0 * (rate^(1000 t) - 1) / (1000 ln rate).
  const double k = 1000.0 * std::log(rate);
  const double factor = std::pow(rate, 1000.0 * elapsed);
  return {offset + velocity * (factor - 1.0) / k, velocity * factor};
}

double decayRestingOffset(double offset, double velocity, double rate) {
  // This is the decay position as elapsed grows without end. With rate below 1, ln rate is
  // negative. Offset 0, velocity 1000 and rate 0.998 give 1000 ln 0.998 ≈ -2.002, so the offset
  // comes to rest at about 499.5.
  return offset - velocity / (1000.0 * std::log(rate));
}

AxisState spring(double offset, double velocity, double target, double elapsed) {
  const double w = kSpringStiffness;
  const double a = offset - target;
  // a and b are the coefficients of x(t) - target = (a + b t) e^(-w t). b is chosen so that the
  // velocity at t = 0 equals the given one.
  const double b = velocity + w * a;
  const double e = std::exp(-w * elapsed);
  return {target + (a + b * elapsed) * e, (b - w * (a + b * elapsed)) * e};
}

bool springSettled(const AxisState& state, double target) {
  return std::fabs(state.offset - target) < 0.5 && std::fabs(state.velocity) < 10.0;
}

double easeOut(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const double u = 1 - t;
  return 1 - u * u * u;
}

double easeInOut(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

double rubberBand(double raw, double min, double max, bool bounces) {
  if (raw < min) return bounces ? min - (min - raw) / 2 : min;
  if (raw > max) return bounces ? max + (raw - max) / 2 : max;
  return raw;
}

double unRubberBand(double offset, double min, double max) {
  if (offset < min) return min - (min - offset) * 2;
  if (offset > max) return max + (offset - max) * 2;
  return offset;
}

}  // namespace kit::scrollphysics
