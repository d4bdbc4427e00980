#pragma once
// A continuous recogniser for a press held in place: it begins once the finger has stayed down
// for the minimum duration without moving more than the allowable movement, reports Changed on
// later moves and Ended when the finger lifts. A press lifted early, or moved too far before it
// began, fails.

#include "kit/foundation/DelayedCall.h"
#include "kit/ui/GestureRecognizer.h"

namespace kit {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  static std::shared_ptr<LongPressGestureRecognizer> create();

  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }
  size_t numberOfTouchesRequired() const { return numberOfTouchesRequired_; }
  void setNumberOfTouchesRequired(size_t n) { numberOfTouchesRequired_ = n < 1 ? 1 : n; }

  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;
  void reset() override;

 private:
  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
  size_t numberOfTouchesRequired_ = 1;
  size_t down_ = 0;
  Point start_;
  DelayedCall timer_;
};

}  // namespace kit
