#pragma once
// A discrete recogniser for one or more taps: each press must lift within 10 points of where it
// went down, and the next tap must begin within 0.35 s of the last lift. Recognised when the
// last required tap lifts; a single-tap recogniser lets controls inside its view have their taps.

#include "kit/foundation/DelayedCall.h"
#include "kit/ui/GestureRecognizer.h"

namespace kit {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  static std::shared_ptr<TapGestureRecognizer> create();

  int numberOfTapsRequired() const { return numberOfTapsRequired_; }
  void setNumberOfTapsRequired(int taps) { numberOfTapsRequired_ = taps < 1 ? 1 : taps; }
  size_t numberOfTouchesRequired() const { return numberOfTouchesRequired_; }
  void setNumberOfTouchesRequired(size_t n) { numberOfTouchesRequired_ = n < 1 ? 1 : n; }

  static constexpr double kAllowableMovement = 10;
  static constexpr double kMaximumTapGap = 0.35;

  bool yieldsToControls() const override;
  Point locationInView(const View* view) const override;

  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;
  void reset() override;

 private:
  int numberOfTapsRequired_ = 1;
  size_t numberOfTouchesRequired_ = 1;
  int taps_ = 0;
  size_t touchesInThisTap_ = 0;
  size_t down_ = 0;
  Point tapStart_;
  Point lastLocation_;
  DelayedCall gapTimer_;
};

}  // namespace kit
