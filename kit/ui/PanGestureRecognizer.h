#pragma once
// A continuous recogniser for a finger (or several) moving across its view: it begins once the
// touches have moved a few points from where they went down, reports Changed on every move and
// Ended when the last finger lifts, with the translation and the release velocity.

#include <limits>

#include "kit/ui/GestureRecognizer.h"

namespace kit {

class PanGestureRecognizer : public GestureRecognizer {
 public:
  static std::shared_ptr<PanGestureRecognizer> create();

  size_t minimumNumberOfTouches() const { return minimumNumberOfTouches_; }
  void setMinimumNumberOfTouches(size_t n) { minimumNumberOfTouches_ = n; }
  size_t maximumNumberOfTouches() const { return maximumNumberOfTouches_; }
  void setMaximumNumberOfTouches(size_t n) { maximumNumberOfTouches_ = n; }

  // How far the centroid moved since the touches went down (or since the last setTranslation),
  // measured in `view`'s coordinate system (window when null).
  Point translationInView(const View* view) const;
  void setTranslation(Point translation, const View* view);
  // Points per second in `view`'s coordinate system, from the latest movement; zero when the
  // fingers rested before lifting.
  Point velocityInView(const View* view) const;

  // Distance the touches must travel before the pan begins.
  static constexpr double kHysteresis = 10.0;

  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;
  void reset() override;

 protected:
  // Asked before the pan begins with the movement so far (window coordinates); false makes it
  // fail. Scroll views refuse movements along an axis they cannot scroll.
  virtual bool shouldBeginWithMovement(Point /*windowDelta*/) { return true; }

 private:
  // The centroid of the tracked touches, leaving out `except` (touches joining or lifting now).
  Point centroidInWindow(const TouchSet& except = {}) const;
  size_t remainingTouches(const TouchSet& leaving) const;
  Point windowVectorToView(Point vector, const View* view) const;
  void sample(Point location);

  size_t minimumNumberOfTouches_ = 1;
  size_t maximumNumberOfTouches_ = std::numeric_limits<size_t>::max();
  bool tracking_ = false;
  Point startInWindow_;
  // The latest two samples of the centroid (window coordinates, run-loop time).
  Point lastLocation_;
  double lastTime_ = 0;
  Point velocityInWindow_;
  double velocityTime_ = 0;
  size_t touchCount_ = 0;
};

}  // namespace kit
