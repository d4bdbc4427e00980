#pragma once
// Animations recorded on a layer by key. They change only what is drawn (the presentation), never
// the layer's model values, so code that reads a layer reads where it will rest.
//
// Key paths understood when drawing: "opacity", "transform.scale", "transform.scale.x",
// "transform.scale.y", "transform.rotation.z" / "transform.rotation", "strokeStart" and
// "strokeEnd" (shape layers).

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kit {

enum class TimingFunction { Default, Linear, EaseIn, EaseOut, EaseInEaseOut };

// Progress 0..1 mapped through the timing curve.
double applyTiming(TimingFunction timing, double progress);

// The current media time in seconds: the main run loop's clock.
double currentMediaTime();

class LayerAnimation {
 public:
  virtual ~LayerAnimation() = default;

  std::string keyPath;
  double duration = 0.25;
  // Media time at which it starts; 0 means "when added to the layer".
  double beginTime = 0;
  bool autoreverses = false;
  // Number of repetitions; `forever` repeats without end.
  double repeatCount = 1;
  TimingFunction timingFunction = TimingFunction::Default;
  // When false the final value stays on screen after the end.
  bool removedOnCompletion = true;

  static constexpr double forever = std::numeric_limits<double>::infinity();

  // The value at `elapsed` seconds after the start; nullopt-like NaN when the animation has no
  // effect at that time (before the start, or after the end when removed on completion).
  double valueAt(double elapsed) const;
  // Seconds from the start to the end of all repetitions (infinity when forever).
  double activeDuration() const;

 protected:
  // The value at `fraction` (0..1, timing already applied) of one cycle.
  virtual double interpolate(double fraction) const = 0;
};

// From one value to another.
class BasicAnimation : public LayerAnimation {
 public:
  static std::shared_ptr<BasicAnimation> create(std::string keyPath);
  double fromValue = 0;
  double toValue = 0;

 protected:
  double interpolate(double fraction) const override;
};

// Through a list of values at key times (fractions of the duration), linearly.
class KeyframeAnimation : public LayerAnimation {
 public:
  static std::shared_ptr<KeyframeAnimation> create(std::string keyPath);
  std::vector<double> values;
  // Empty: values evenly spaced.
  std::vector<double> keyTimes;

 protected:
  double interpolate(double fraction) const override;
};

}  // namespace kit
