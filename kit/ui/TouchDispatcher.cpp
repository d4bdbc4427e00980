/*
 * Runs each touch sequence: dispatch turns raw inputs into Touch objects, offers them first to the
 * recognisers gathered at touch-down, then to each touch's own view, and forgets them when they
 * end. The recognisers in recognizers_ form the session. arbitrate, recognizerBegan,
 * recognizerFailed and recognizerFinished decide between them, and they are reset only after the
 * last touch lifts. The last lift's place, time and count carry across sequences for tapCount.
 */
#include "kit/ui/TouchDispatcher.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Control.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

// Taps closer than this in time and space count as one multi-tap (tapCount).
constexpr double kMultiTapInterval = 0.5;
// Measured in window points from the last lift: a lift at (100,100) then a touch-down at (110,120)
// 0.3 s later are 22.4 apart, so the new touch gets the old tapCount plus one.
constexpr double kMultiTapDistance = 30;

// Any other state counts as finished, and the recogniser takes no more touches this sequence.
bool isActive(const GestureRecognizer& r) {
  return r.state() == GestureRecognizerState::Possible ||
         r.state() == GestureRecognizerState::Began || r.state() == GestureRecognizerState::Changed;
}

// Groups touches by the view they belong to, keeping first-seen order.
std::vector<std::pair<std::shared_ptr<View>, TouchSet>> byView(const TouchSet& touches) {
  std::vector<std::pair<std::shared_ptr<View>, TouchSet>> groups;
  for (const auto& t : touches) {
    auto v = t->view();
    if (!v) continue;
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == v; });
    if (it == groups.end()) {
      groups.push_back({v, {t}});
    } else {
      it->second.push_back(t);
    }
  }
  return groups;
}

}  // namespace

TouchDispatcher::TouchDispatcher(Window& window) : window_(&window) {}

bool TouchDispatcher::inSession(const GestureRecognizer& recognizer) const {
  return std::any_of(recognizers_.begin(), recognizers_.end(),
                     [&](const GestureRecognizerPtr& r) { return r.get() == &recognizer; });
}

void TouchDispatcher::gather(const TouchPtr& touch) {
  auto hit = touch->view();
  // Deepest view first, then each superview, so touch->recognizers_ and the session keep that
  // order.
  for (auto v = hit; v; v = v->superview()) {
    for (const auto& r : v->gestureRecognizers()) {
      if (!r->isEnabled()) continue;
      // A recogniser that already finished in this sequence waits for its reset.
      if (inSession(*r) && !isActive(*r)) continue;
      if (auto d = r->delegate(); d && !d->shouldReceiveTouch(*r, *touch)) continue;
      touch->recognizers_.push_back(r);
      // Joins the session once, however many touches of the sequence reach it.
      if (!inSession(*r)) {
        recognizers_.push_back(r);
        r->dispatcher_ = weak_from_this();
      }
    }
  }
}

void TouchDispatcher::dispatch(TouchPhase phase, const std::vector<TouchInput>& inputs,
                               double timestamp) {
  // Keeps the dispatcher alive while the recogniser and view callbacks below run.
  auto keepSelf = shared_from_this();
  if (std::isnan(timestamp)) timestamp = RunLoop::main().now();

  TouchSet touches;
  for (const TouchInput& in : inputs) {
    auto it = touches_.find(in.identifier);
    if (phase == TouchPhase::Began) {
      if (it != touches_.end()) continue;
      auto touch = std::make_shared<Touch>(in.identifier, in.location, timestamp);
      auto hit = window_->hitTest(window_->convertPointFrom(in.location, nullptr));
      touch->view_ = hit;
      touch->window_ = std::static_pointer_cast<Window>(window_->shared_from_this());
      double dx = in.location.x - lastTapLocation_.x, dy = in.location.y - lastTapLocation_.y;
      // lastTapTime_ starts far in the past, so the first touch ever is a single tap.
      if (timestamp - lastTapTime_ <= kMultiTapInterval &&
          std::hypot(dx, dy) <= kMultiTapDistance) {
        touch->tapCount_ = lastTapCount_ + 1;
      }
      touches_[in.identifier] = touch;
      gather(touch);
      touches.push_back(touch);
    } else {
      if (it == touches_.end()) continue;
      auto& touch = it->second;
      // The old location becomes previous_, which previousLocationInView reports as the last
      // event's position.
      touch->previous_ = touch->location_;
      touch->location_ = in.location;
      touch->timestamp_ = timestamp;
      touch->phase_ = phase;
      touches.push_back(touch);
    }
  }
  if (touches.empty()) return;

  // Recognisers first, each with its own touches of this event.
  for (const auto& r : std::vector<GestureRecognizerPtr>(recognizers_)) {
    if (!isActive(*r) || r->pending_ || !r->view()) continue;
    TouchSet mine;
    for (const auto& t : touches) {
      const auto& list = t->recognizers_;
      if (std::find(list.begin(), list.end(), r) != list.end()) mine.push_back(t);
    }
    if (mine.empty()) continue;
    // Touches enter r->touches_ only at touch-down, and arbitrate and cancelTouchesInViews read
    // that list later.
    if (phase == TouchPhase::Began) {
      for (const auto& t : mine) r->touches_.push_back(t);
    }
    r->lastLocation_ = mine.back()->locationInWindow();
    switch (phase) {
      case TouchPhase::Began:
        r->touchesBegan(mine);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        r->touchesMoved(mine);
        break;
      case TouchPhase::Ended:
        r->touchesEnded(mine);
        break;
      case TouchPhase::Cancelled:
        r->touchesCancelled(mine);
        break;
    }
  }

  // Then the views, for touches no recogniser has taken from them.
  TouchSet forViews;
  // A touch cancelled in its view stays out of every later view call, though its recognisers keep
  // receiving it.
  for (const auto& t : touches) {
    if (!t->cancelledInView_) forViews.push_back(t);
  }
  for (auto& [view, set] : byView(forViews)) {
    switch (phase) {
      case TouchPhase::Began:
        view->touchesBegan(set);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        view->touchesMoved(set);
        break;
      case TouchPhase::Ended:
        view->touchesEnded(set);
        break;
      case TouchPhase::Cancelled:
        view->touchesCancelled(set);
        break;
    }
  }

  // Only a lift, not a cancel, is remembered for the next touch-down's tapCount.
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    for (const auto& t : touches) {
      if (phase == TouchPhase::Ended) {
        lastTapLocation_ = t->locationInWindow();
        lastTapTime_ = timestamp;
        lastTapCount_ = t->tapCount();
      }
      // The touch leaves every recogniser's list and touches_ before the session may end.
      for (const auto& r : recognizers_) {
        auto& mine = r->touches_;
        mine.erase(std::remove(mine.begin(), mine.end(), t), mine.end());
      }
      touches_.erase(t->identifier());
    }
    endSequenceIfIdle();
  }
}

// Replays every tracked touch as Cancelled at its current location, timed now, so views and
// recognisers get the usual calls and no tap is recorded.
void TouchDispatcher::cancelAllTouches() {
  std::vector<TouchInput> inputs;
  for (const auto& [id, t] : touches_) inputs.push_back({id, t->locationInWindow()});
  if (!inputs.empty()) dispatch(TouchPhase::Cancelled, inputs, std::nan(""));
}

void TouchDispatcher::cancelTouchesInViews(const TouchSet& touches) {
  TouchSet toCancel;
  for (const auto& t : touches) {
    // cancelledInView_ makes a second call for the same touch do nothing: a view hears
    // touchesCancelled once per touch, and dispatch stops sending it that touch.
    if (t->cancelledInView_) continue;
    t->cancelledInView_ = true;
    toCancel.push_back(t);
  }
  for (auto& [view, set] : byView(toCancel)) view->touchesCancelled(set);
}

void TouchDispatcher::endSequenceIfIdle() {
  if (!touches_.empty()) return;
  // A copy, since recognizerFinished erases from recognizers_.
  auto list = recognizers_;
  for (const auto& r : list) {
    if (r->isFinal()) recognizerFinished(*r);
  }
}

// Either delegate can allow the pair to run together. With no delegate, or both refusing, they
// exclude each other.
bool TouchDispatcher::simultaneous(GestureRecognizer& a, GestureRecognizer& b) const {
  if (auto d = a.delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(a, b))
    return true;
  if (auto d = b.delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(b, a))
    return true;
  return false;
}

TouchDispatcher::Verdict TouchDispatcher::arbitrate(GestureRecognizer& r) {
  // A single tap on an enabled control inside the recogniser's view belongs to the control.
  if (r.yieldsToControls()) {
    auto owner = r.view();
    for (const auto& t : r.touches_) {
      // Walks from each touch's view up to, but not including, the recogniser's view, and an
      // enabled control on the way fails the recogniser.
      for (auto v = t->view(); v && v != owner; v = v->superview()) {
        auto* control = dynamic_cast<Control*>(v.get());
        if (control && control->isEnabled()) return Verdict::Fail;
      }
    }
  }
  for (const auto& weak : r.requiredToFail_) {
    auto q = weak.lock();
    if (!q || !inSession(*q)) continue;  // not offered these touches: as good as failed
    // Possible makes this one wait, Failed lets it go on, and any other state fails it.
    switch (q->state()) {
      case GestureRecognizerState::Possible:
        return Verdict::Wait;
      case GestureRecognizerState::Failed:
        break;
      default:
        return Verdict::Fail;
    }
  }
  // Another recogniser already in Began or Changed blocks this one unless the two may run
  // simultaneously.
  for (const auto& other : recognizers_) {
    if (other.get() == &r) continue;
    auto s = other->state();
    if ((s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed) &&
        !simultaneous(r, *other)) {
      return Verdict::Fail;
    }
  }
  return Verdict::Go;
}

void TouchDispatcher::recognizerBegan(GestureRecognizer& r) {
  for (const auto& other : std::vector<GestureRecognizerPtr>(recognizers_)) {
    if (other.get() == &r || other->state() != GestureRecognizerState::Possible) continue;
    bool waitsForR = std::any_of(
        other->requiredToFail_.begin(), other->requiredToFail_.end(),
        [&](const std::weak_ptr<GestureRecognizer>& w) { return w.lock().get() == &r; });
    // A rival still Possible fails if it waits for r to fail or cannot share the touches with r.
    if (waitsForR || !simultaneous(r, *other)) other->setState(GestureRecognizerState::Failed);
  }
  if (r.cancelsTouchesInView()) cancelTouchesInViews(r.touches_);
}

void TouchDispatcher::recognizerFailed(GestureRecognizer& r) {
  for (const auto& other : std::vector<GestureRecognizerPtr>(recognizers_)) {
    if (other.get() != &r) other->requiredRecognizerFinished(r, true);
  }
}

void TouchDispatcher::recognizerFinished(GestureRecognizer& r) {
  // Recognisers are reset once no touch of the sequence is down any more.
  if (!touches_.empty() || !r.isFinal()) return;
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                         [&](const GestureRecognizerPtr& p) { return p.get() == &r; });
  if (it == recognizers_.end()) return;
  auto keep = *it;
  recognizers_.erase(it);
  // The state is set directly, not through setState, and pending_, touches_ and the dispatcher
  // link are cleared before reset() runs.
  keep->state_ = GestureRecognizerState::Possible;
  keep->pending_ = false;
  keep->touches_.clear();
  keep->dispatcher_.reset();
  keep->reset();
}

}  // namespace kit
