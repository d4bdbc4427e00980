#pragma once
// The base of every gesture recogniser. Concrete recognisers (tap, long press, pan, pinch,
// swipe, the navigation pop) watch the touches offered to them and move through the states
// below by calling setState(); the touch dispatcher arbitrates between the recognisers of one
// touch sequence:
//
//   Possible → Began → Changed… → Ended (continuous) | Cancelled
//   Possible → Recognized (discrete; same value as Ended)
//   Possible → Failed
//
// Leaving Possible for Began/Recognized asks, in order: the view's gestureRecognizerShouldBegin,
// the delegate's gestureRecognizerShouldBegin, the recognisers this one requires to fail (it waits
// while they are still possible and fails when one of them recognises), and every other recogniser
// of the sequence already recognising (it fails unless a delegate allows both at once). When it
// does begin, the other still-possible recognisers that may not run with it fail, and with
// cancelsTouchesInView the views lose its touches (touchesCancelled). Actions run on Began,
// Changed, Ended/Recognized and Cancelled. Once every touch of the sequence has lifted, a
// recogniser in a final state is reset to Possible.

#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/Touch.h"

namespace kit {

class View;
class GestureRecognizer;
class TouchDispatcher;

enum class GestureRecognizerState {
  Possible,
  Began,
  Changed,
  Ended,
  Cancelled,
  Failed,
  Recognized = Ended,
};

// Optional operations; the defaults are what a recognizer does without a delegate.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }
  virtual bool shouldReceiveTouch(GestureRecognizer& /*recognizer*/, const Touch& /*touch*/) {
    return true;
  }
  virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& /*recognizer*/,
                                                                  GestureRecognizer& /*other*/) {
    return false;
  }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using State = GestureRecognizerState;
  using Action = std::function<void(GestureRecognizer& recognizer)>;

  GestureRecognizer();
  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  // The action receives the recogniser; capture the target weakly.
  void addTarget(Action action);
  void removeAllTargets();

  State state() const { return state_; }
  std::shared_ptr<View> view() const { return view_.lock(); }

  bool isEnabled() const { return enabled_; }
  // Disabling a recogniser that is recognising cancels it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // This recogniser may begin only once `other` has failed.
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

  // The centroid of the touches being tracked, in `view`'s coordinates (window when null); the
  // last location when no touch is down any more.
  virtual Point locationInView(const View* view) const;
  size_t numberOfTouches() const;
  Point locationOfTouch(size_t index, const View* view) const;

  // Whether a single tap on a control inside this recogniser's view goes to the control instead
  // (true for single-tap recognisers).
  virtual bool yieldsToControls() const { return false; }

  // --- For subclasses and the dispatcher: the touches of the current sequence ---
  virtual void touchesBegan(const TouchSet& touches);
  virtual void touchesMoved(const TouchSet& touches);
  virtual void touchesEnded(const TouchSet& touches);
  virtual void touchesCancelled(const TouchSet& touches);
  // Back to Possible after a gesture; subclasses clear their own tracking here (call the base).
  virtual void reset();

  // Moves to `state` with the arbitration described above. Subclasses call it from their touch
  // handlers and timers; tests may drive it too.
  void setState(State state);

  // The touches currently tracked (down and not ended or cancelled).
  const TouchSet& trackedTouches() const { return touches_; }

 private:
  friend class View;
  friend class TouchDispatcher;
  void sendActions();
  bool isFinal() const;
  void requiredRecognizerFinished(GestureRecognizer& required, bool failed);

  std::weak_ptr<View> view_;
  std::vector<Action> actions_;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
  std::weak_ptr<TouchDispatcher> dispatcher_;
  TouchSet touches_;
  Point lastLocation_;
  State state_ = State::Possible;
  // A Began/Recognized waiting for the recognisers it requires to fail.
  bool pending_ = false;
  State pendingState_ = State::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
};

using GestureRecognizerPtr = std::shared_ptr<GestureRecognizer>;

}  // namespace kit
