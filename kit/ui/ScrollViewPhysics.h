#pragma once
// The motion of one axis of a scroll view after the finger lifts, as pure functions of time so
// that a run on the manual clock is exactly repeatable:
//  - decay: the velocity shrinks by a fixed rate per millisecond (0.998 for normal scrolling);
//  - spring: a critically damped return to a resting offset (the bounce back into bounds);
//  - ease: a timed move to a target (paging snap, animated offset changes).
// Offsets are in points, velocities in points per second, times in seconds.

namespace kit::scrollphysics {

// Rate by which the velocity is multiplied every millisecond while decelerating.
inline constexpr double kNormalDecelerationRate = 0.998;
// Stiffness of the bounce back: how quickly an offset beyond the bounds returns (per second).
inline constexpr double kSpringStiffness = 12.0;
// A fling slower than this (points per second) comes to rest.
inline constexpr double kRestVelocity = 2.0;
// Duration of a paging snap and of an animated offset change.
inline constexpr double kPagingDuration = 0.3;
inline constexpr double kAnimatedScrollDuration = 0.3;
// How far a finger must move before it drags a scroll view.
inline constexpr double kDragHysteresis = 10.0;

struct AxisState {
  double offset = 0;
  double velocity = 0;
};

// Decay from (offset, velocity) after `elapsed` seconds with `rate` per millisecond.
AxisState decay(double offset, double velocity, double rate, double elapsed);
// Where a decay from `offset` with `velocity` comes to rest.
double decayRestingOffset(double offset, double velocity, double rate);

// Critically damped spring from (offset, velocity) towards `target` after `elapsed` seconds.
AxisState spring(double offset, double velocity, double target, double elapsed);
// Whether a spring state is close enough to `target` to stop there.
bool springSettled(const AxisState& state, double target);

// Cubic ease-out / ease-in-out progress for t in 0..1.
double easeOut(double t);
double easeInOut(double t);

// Rubber band while dragging: the offset for an unconstrained ("raw") offset, moving 1:1 inside
// [min, max] and at half rate beyond; `bounces` false clamps instead.
double rubberBand(double raw, double min, double max, bool bounces);
// The raw offset that rubberBand() maps to `offset` (to resume a drag that starts out of bounds).
double unRubberBand(double offset, double min, double max);

}  // namespace kit::scrollphysics
