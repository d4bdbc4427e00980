#pragma once
// A continuous recogniser for two fingers moving apart or together. It begins once their
// distance has changed by a few points; scale() is the distance now over the distance when the
// fingers went down, and setScale() re-bases it (an action that sets the scale back to 1 sees
// only the change since its last call). Ends when a finger lifts.

#include "kit/ui/GestureRecognizer.h"

namespace kit {

class PinchGestureRecognizer : public GestureRecognizer {
 public:
  static std::shared_ptr<PinchGestureRecognizer> create();

  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }
  // Scale change per second, from the latest movement.
  double velocity() const { return velocity_; }

  static constexpr double kHysteresis = 8;

  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;
  void reset() override;

 private:
  // The distance between the first two tracked touches, leaving out `except`.
  double span(const TouchSet& except = {}) const;

  double scale_ = 1;
  double velocity_ = 0;
  double startSpan_ = 0;
  double lastSpan_ = 0;
  double lastTime_ = 0;
  bool twoDown_ = false;
};

}  // namespace kit
