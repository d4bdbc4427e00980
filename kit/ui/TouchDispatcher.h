#pragma once
// Delivers a window's touches: hit-tests each new touch to the deepest interactive view, offers
// every touch first to the gesture recognisers of that view and its ancestors (deepest first),
// then to the view itself through the responder calls, unless a recogniser that cancels touches
// in views has claimed it. Also arbitrates between the recognisers of one touch sequence (see
// GestureRecognizer.h).

#include <map>
#include <memory>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Touch.h"

namespace kit {

class Window;

struct TouchInput {
  int identifier = 0;
  Point location;  // window coordinates
};

class TouchDispatcher : public std::enable_shared_from_this<TouchDispatcher> {
 public:
  explicit TouchDispatcher(Window& window);

  // One event: every input in `inputs` changed to `phase` at `timestamp` (run-loop seconds;
  // NaN = now). A Began for an identifier already down, or a Moved/Ended for one not down, is
  // ignored.
  void dispatch(TouchPhase phase, const std::vector<TouchInput>& inputs, double timestamp);
  // Cancels every touch that is down (views and recognisers hear touchesCancelled).
  void cancelAllTouches();

  const std::map<int, TouchPtr>& activeTouches() const { return touches_; }
  // The recognisers taking part in the current sequence.
  const std::vector<GestureRecognizerPtr>& activeRecognizers() const { return recognizers_; }

  // Sends touchesCancelled for `touches` to their views, which hear nothing more of them. For
  // recognisers that take a touch from its view (done automatically for cancelsTouchesInView).
  void cancelTouchesInViews(const TouchSet& touches);

 private:
  friend class GestureRecognizer;
  enum class Verdict { Go, Wait, Fail };
  Verdict arbitrate(GestureRecognizer& recognizer);
  void recognizerBegan(GestureRecognizer& recognizer);
  void recognizerFailed(GestureRecognizer& recognizer);
  void recognizerFinished(GestureRecognizer& recognizer);
  bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) const;
  bool inSession(const GestureRecognizer& recognizer) const;
  void gather(const TouchPtr& touch);
  void endSequenceIfIdle();

  Window* window_;
  std::map<int, TouchPtr> touches_;
  std::vector<GestureRecognizerPtr> recognizers_;
  // For tap counts: where and when the last touch lifted.
  Point lastTapLocation_;
  double lastTapTime_ = -1e9;
  int lastTapCount_ = 0;
};

}  // namespace kit
