/*
 * Runs the recogniser state machine shared by every concrete recogniser. Subclasses report
 * progress through setState. Leaving Possible passes through the enabled flag, the view, the
 * delegate and the dispatcher's arbitrate, each in turn. A Wait verdict parks the wanted state in
 * pendingState_. The dispatcher later calls requiredRecognizerFinished, which either fails this
 * recogniser or retries the parked state. The dispatcher hears of each begin, failure and finish,
 * and actions run on Began, Changed, Ended and Cancelled.
 */
#include "kit/ui/GestureRecognizer.h"

#include <algorithm>

#include "kit/ui/TouchDispatcher.h"
#include "kit/ui/View.h"

namespace kit {

GestureRecognizer::GestureRecognizer() = default;
GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
  // Empty actions are dropped, so sendActions never calls an empty function.
  if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::removeAllTargets() { actions_.clear(); }

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  if (!enabled) {
    // The state changes before enabled_ does, so the Cancelled or Failed transition still goes
    // through normally.
    if (state_ == State::Began || state_ == State::Changed) {
      setState(State::Cancelled);
    } else if (state_ == State::Possible) {
      setState(State::Failed);
    }
  }
  enabled_ = enabled;
}

void GestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<GestureRecognizer>& other) {
  // Null and self are ignored. The recogniser is kept as a weak_ptr, so this creates no ownership
  // cycle.
  if (other && other.get() != this) requiredToFail_.push_back(other);
}

Point GestureRecognizer::locationInView(const View* view) const {
  Point p = lastLocation_;
  if (!touches_.empty()) {
    double x = 0, y = 0;
    for (const auto& t : touches_) {
      x += t->locationInWindow().x;
      y += t->locationInWindow().y;
    }
    // The centroid in window coordinates: touches at (0, 0) and (10, 20) give (5, 10), which is
    // then converted to the view.
    p = {x / touches_.size(), y / touches_.size()};
  }
  return view ? view->convertPointFrom(p, nullptr) : p;
}

size_t GestureRecognizer::numberOfTouches() const { return touches_.size(); }

Point GestureRecognizer::locationOfTouch(size_t index, const View* view) const {
  // An out-of-range index falls back to the centroid instead of failing.
  if (index >= touches_.size()) return locationInView(view);
  return touches_[index]->locationInView(view);
}

void GestureRecognizer::touchesBegan(const TouchSet&) {}
void GestureRecognizer::touchesMoved(const TouchSet&) {}
void GestureRecognizer::touchesEnded(const TouchSet&) {}
void GestureRecognizer::touchesCancelled(const TouchSet&) {}
void GestureRecognizer::reset() {}

bool GestureRecognizer::isFinal() const {
  return state_ == State::Ended || state_ == State::Cancelled || state_ == State::Failed;
}

void GestureRecognizer::sendActions() {
  // Actions iterate over a copy, so an action that adds or removes targets does not disturb the
  // loop.
  for (const auto& action : std::vector<Action>(actions_)) action(*this);
}

void GestureRecognizer::setState(State next) {
  // Keeps this recogniser alive while dispatcher callbacks and actions run, since they may drop
  // its other owners.
  auto keep = shared_from_this();
  auto dispatcher = dispatcher_.lock();
  auto fail = [&] {
    pending_ = false;
    state_ = State::Failed;
    if (dispatcher) {
      dispatcher->recognizerFailed(*this);
      dispatcher->recognizerFinished(*this);
    }
  };

  // Recognized has the same value as Ended, so Ended from Possible also takes this begin path.
  if ((next == State::Began || next == State::Recognized) && state_ == State::Possible) {
    if (!enabled_) return fail();
    auto v = view();
    if (v && !v->gestureRecognizerShouldBegin(*this)) return fail();
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) return fail();
    if (dispatcher) {
      switch (dispatcher->arbitrate(*this)) {
        case TouchDispatcher::Verdict::Fail:
          return fail();
        case TouchDispatcher::Verdict::Wait:
          // The begin is parked: state_ stays Possible until a required recogniser finishes.
          pending_ = true;
          pendingState_ = next;
          return;
        case TouchDispatcher::Verdict::Go:
          break;
      }
    }
    pending_ = false;
    state_ = next;
    if (dispatcher) dispatcher->recognizerBegan(*this);
    sendActions();
    // A discrete Recognized is already final, so the dispatcher hears of its finish right away.
    if (dispatcher && isFinal()) dispatcher->recognizerFinished(*this);
    return;
  }
  if (next == State::Changed && (state_ == State::Began || state_ == State::Changed)) {
    state_ = next;
    sendActions();
    return;
  }
  if ((next == State::Ended || next == State::Cancelled) &&
      (state_ == State::Began || state_ == State::Changed)) {
    state_ = next;
    sendActions();
    if (dispatcher) dispatcher->recognizerFinished(*this);
    return;
  }
  // Cancelled from Possible is treated as a failure.
  if ((next == State::Failed || next == State::Cancelled) && state_ == State::Possible) {
    return fail();
  }
  // Any other transition is ignored and leaves the state as it was.
  if (next == State::Possible && !dispatcher) {
    // Outside a touch sequence a recogniser may be put back directly.
    state_ = State::Possible;
    pending_ = false;
  }
}

void GestureRecognizer::requiredRecognizerFinished(GestureRecognizer& required, bool failed) {
  // Only a parked begin that is still Possible reacts to a required recogniser finishing.
  if (!pending_ || state_ != State::Possible) return;
  bool waitsForIt = std::any_of(
      requiredToFail_.begin(), requiredToFail_.end(),
      [&](const std::weak_ptr<GestureRecognizer>& w) { return w.lock().get() == &required; });
  if (!waitsForIt) return;
  if (!failed) {
    // The required recogniser recognised instead of failing, so this one fails.
    setState(State::Failed);
    return;
  }
  // Try again: it may go now, or keep waiting for another required recogniser.
  pending_ = false;
  setState(pendingState_);
}

}  // namespace kit
