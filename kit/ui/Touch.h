#pragma once
// One finger on the screen, from touch-down to lift-off (or cancellation). Locations are kept in
// window coordinates and converted on request.

#include <memory>
#include <vector>

#include "kit/ui/Geometry.h"

namespace kit {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
 public:
  Touch(int identifier, Point locationInWindow, double timestamp);

  int identifier() const { return identifier_; }
  TouchPhase phase() const { return phase_; }
  double timestamp() const { return timestamp_; }
  // Taps in quick succession at about the same place count up (1 single, 2 double...).
  int tapCount() const { return tapCount_; }

  // The view the touch went down in (the hit-test result); null once that view is gone.
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<Window> window() const { return window_.lock(); }

  // The location in `view`'s coordinates; in window coordinates when `view` is null.
  Point locationInView(const View* view) const;
  Point previousLocationInView(const View* view) const;
  Point locationInWindow() const { return location_; }

  // The recognisers offered this touch (the hit view's and its ancestors', deepest first).
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

 private:
  friend class TouchDispatcher;
  int identifier_;
  TouchPhase phase_ = TouchPhase::Began;
  Point location_;
  Point previous_;
  double timestamp_;
  int tapCount_ = 1;
  std::weak_ptr<View> view_;
  std::weak_ptr<Window> window_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  // Set once a recogniser that cancels touches in its view claimed the touch: the view got
  // touchesCancelled and hears nothing more of it.
  bool cancelledInView_ = false;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

}  // namespace kit
