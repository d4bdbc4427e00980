#pragma once
// A discrete recogniser for a quick stroke in one of its allowed directions: recognised as soon
// as the finger has travelled 30 points that way, mostly straight, at an average of at least
// 250 points per second and within half a second of touching down; a slower, shorter or
// sideways stroke fails.

#include "kit/ui/GestureRecognizer.h"

namespace kit {

enum SwipeGestureRecognizerDirection : unsigned {
  SwipeGestureRecognizerDirectionRight = 1u << 0,
  SwipeGestureRecognizerDirectionLeft = 1u << 1,
  SwipeGestureRecognizerDirectionUp = 1u << 2,
  SwipeGestureRecognizerDirectionDown = 1u << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  static std::shared_ptr<SwipeGestureRecognizer> create();

  // Right by default; a combination allows several.
  unsigned direction() const { return direction_; }
  void setDirection(unsigned direction) { direction_ = direction; }
  size_t numberOfTouchesRequired() const { return numberOfTouchesRequired_; }
  void setNumberOfTouchesRequired(size_t n) { numberOfTouchesRequired_ = n < 1 ? 1 : n; }

  static constexpr double kMinimumDistance = 30;
  static constexpr double kMaximumDuration = 0.5;
  static constexpr double kMinimumSpeed = 250;

  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;
  void reset() override;

 private:
  unsigned direction_ = SwipeGestureRecognizerDirectionRight;
  size_t numberOfTouchesRequired_ = 1;
  size_t down_ = 0;
  Point start_;
  double startTime_ = 0;
};

}  // namespace kit
