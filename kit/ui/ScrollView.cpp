/*
 * Runs the scroll view's dragging and its motion after a release or an animated offset change. A
 * private pan recogniser subclass reports the first finger down and the last lift, and handlePan
 * routes the drag through beginDrag, moveDrag and endDrag, which rubber-band the offset and then
 * plan a release per axis (decay, spring or ease). startMotion starts a frame-clock ticker that
 * calls tick, which steps both axes, rounds moving ones to device pixels and applies the offset,
 * until finishMotion stops it and tells the delegate. Every offset change passes through
 * applyOffset, which moves the bounds origin, reports the scroll to the window's damage and
 * notifies the subclass, delegate and observers. motionGeneration_ lets tick notice that a handler
 * started or stopped motion during those notifications.
 */
#include "kit/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollViewPhysics.h"
#include "kit/ui/Window.h"

namespace kit {

namespace sp = scrollphysics;

namespace {
// A release faster than this (points per second) turns the page in its direction.
constexpr double kPagingFlickVelocity = 300.0;

// If min exceeds max, min wins: clampTo(5, 10, 3) gives max(10, min(5, 3)) = 10.
double clampTo(double value, double min, double max) { return std::max(min, std::min(value, max)); }
}  // namespace

// The scroll view's own drag recogniser. It also reports the finger going down (a touch stops a
// moving scroll view) and lifting without a drag (a caught scroll view settles again).
class ScrollViewDrag final : public PanGestureRecognizer {
 public:
  explicit ScrollViewDrag(ScrollView* owner) : owner_(owner) {}
  void detach() { owner_ = nullptr; }

  // The dispatcher counts joining touches as tracked before these calls, and lifting ones until
  // after them.
  void touchesBegan(const TouchSet& touches) override {
    // True only when every tracked touch is one now joining, so no finger was down before: with
    // one finger down and a second joining, 2 != 1 and touchDown is not called again.
    const bool first = trackedTouches().size() == touches.size();
    PanGestureRecognizer::touchesBegan(touches);
    if (first && owner_) owner_->touchDown();
  }
  void touchesEnded(const TouchSet& touches) override {
    const bool wasPossible = state() == State::Possible;
    // Lifting touches still count here, so the size not exceeding them means no finger stays down;
    // the state is read before the base call, which may change it.
    const bool last = trackedTouches().size() <= touches.size();
    PanGestureRecognizer::touchesEnded(touches);
    if (last) lifted(wasPossible);
  }
  void touchesCancelled(const TouchSet& touches) override {
    const bool wasPossible = state() == State::Possible;
    const bool last = trackedTouches().size() <= touches.size();
    PanGestureRecognizer::touchesCancelled(touches);
    if (last) lifted(wasPossible);
  }
  // Also reached when the recogniser failed early (another one won the touches) and so heard
  // nothing of the lift.
  void reset() override {
    PanGestureRecognizer::reset();
    // Still tracking means no lift reached this recogniser, so the lift is reported here, counting
    // as without drag unless a drag had begun.
    if (owner_ && owner_->tracking_) lifted(!owner_->dragging_);
  }

 protected:
  void lifted(bool withoutDrag) {
    if (!owner_) return;
    owner_->tracking_ = false;
    if (withoutDrag) owner_->touchUpWithoutDrag();
  }

  // With both axes scrollable any movement begins the drag; a vertical-only view wins ties (3, 3),
  // while a horizontal-only one needs a strictly larger x movement.
  bool shouldBeginWithMovement(Point delta) override {
    if (!owner_) return false;
    const bool h = owner_->canScrollHorizontally();
    const bool v = owner_->canScrollVertically();
    if (h && v) return true;
    if (v) return std::fabs(delta.y) >= std::fabs(delta.x);
    if (h) return std::fabs(delta.x) > std::fabs(delta.y);
    return false;
  }

 private:
  ScrollView* owner_;
};

ScrollView::ScrollView(const Rect& frame)
    : View(frame),
      offsetObservers_(std::make_shared<ScrollViewObserverList>()),
      sizeObservers_(std::make_shared<ScrollViewObserverList>()) {
  // Content moved out of the view is not seen: its pixels stay inside its frame.
  setClipsToBounds(true);
}

ScrollView::~ScrollView() {
  // The recogniser is shared and may outlive this destructor; detaching keeps its touch callbacks
  // from reaching a destroyed owner.
  if (pan_) static_cast<ScrollViewDrag&>(*pan_).detach();
  // Stops the frame callbacks, which capture this pointer.
  ticker_.reset();
  // Observations end first, before any attachment (or anyone else) could hear of the teardown;
  // their tokens hold the lists weakly.
  offsetObservers_.reset();
  sizeObservers_.reset();
  attachments_.clear();
}

std::shared_ptr<ScrollView> ScrollView::create(const Rect& frame) {
  return std::make_shared<ScrollView>(frame);
}

// --- Recogniser ---

void ScrollView::installPanGestureRecognizer() {
  // Recogniser targets are bound through weakly(this, ...), so nothing is installed until a
  // shared_ptr owns the view; the calls from willMoveToWindow and didMoveToSuperview retry later.
  if (weak_from_this().expired()) return;
  if (!pan_) {
    pan_ = std::make_shared<ScrollViewDrag>(this);
    pan_->setEnabled(scrollEnabled_);
    pan_->addTarget(weakly(this, [](ScrollView& self, GestureRecognizer& recognizer) {
      self.handlePan(static_cast<PanGestureRecognizer&>(recognizer));
    }));
  }
  // Re-adds the recogniser whenever it is on no view or another one, so repeated calls leave a
  // single installation.
  if (pan_->view().get() != this) addGestureRecognizer(pan_);
  if (!pinch_) {
    pinch_ = PinchGestureRecognizer::create();
    pinch_->addTarget(weakly(this, [](ScrollView& self, GestureRecognizer& recognizer) {
      self.handlePinch(static_cast<PinchGestureRecognizer&>(recognizer));
    }));
  }
  if (pinch_->view().get() != this) addGestureRecognizer(pinch_);
}

std::shared_ptr<PanGestureRecognizer> ScrollView::panGestureRecognizer() {
  installPanGestureRecognizer();
  return pan_;
}

void ScrollView::willMoveToWindow(Window* newWindow) {
  View::willMoveToWindow(newWindow);
  installPanGestureRecognizer();
}

void ScrollView::didMoveToSuperview() {
  View::didMoveToSuperview();
  installPanGestureRecognizer();
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  if (&recognizer == pan_.get()) return scrollEnabled_;
  if (&recognizer == pinch_.get()) return canZoom();
  return View::gestureRecognizerShouldBegin(recognizer);
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  if (pan_) pan_->setEnabled(enabled);
}

bool ScrollView::canScrollHorizontally() const {
  if (!scrollEnabled_) return false;
  const double extent = contentSize_.width + contentInset_.left + contentInset_.right;
  // The small tolerance keeps rounding noise from making content of the view's own size
  // scrollable; alwaysBounce lets a short content drag anyway.
  return alwaysBounceHorizontal_ || extent > bounds().width() + 1e-9;
}

bool ScrollView::canScrollVertically() const {
  if (!scrollEnabled_) return false;
  const double extent = contentSize_.height + contentInset_.top + contentInset_.bottom;
  return alwaysBounceVertical_ || extent > bounds().height() + 1e-9;
}

// --- Geometry ---

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// The maximum is never below the minimum: content height 200, bottom inset 0, view 480, top inset
// 20 gives min.y -20 and 200 - 480 = -280, so max.y is -20.
Point ScrollView::maximumContentOffset() const {
  const Point min = minimumContentOffset();
  const Size size = bounds().size;
  return {std::max(min.x, contentSize_.width + contentInset_.right - size.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - size.height)};
}

void ScrollView::applyOffset(Point offset) {
  // The delegate or an observer may drop the last reference to the view while being notified.
  auto keepAlive = weak_from_this().lock();
  // Compared before the bounds move; damage, layout, subclass and delegate hear only of a real
  // change, observers of every call.
  const bool changed = !(offset == bounds().origin);
  Rect b = bounds();
  b.origin = offset;
  View::setBounds(b);
  if (changed) {
    if (Window* w = window()) w->damage().viewScrolled(*this);
    setNeedsLayout();
    contentOffsetDidChange();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
  }
  // Observers hear every set, as key-value observers do; the list may go while they run.
  if (auto observers = offsetObservers_) observers->notify(*this);
}

void ScrollView::setContentOffset(Point offset) {
  // Rebases a running drag or deceleration to the new offset first, so the next drag move or tick
  // continues from it instead of pulling the content back.
  adoptProgrammaticOffset(offset);
  applyOffset(offset);
}

void ScrollView::setBounds(const Rect& newBounds) {
  const Rect old = bounds();
  // A bounds change keeping the origin is a plain resize; one moving the origin is treated as a
  // scroll.
  if (newBounds.origin == old.origin) {
    View::setBounds(newBounds);
    return;
  }
  Rect sized = old;
  sized.size = newBounds.size;
  // The new size goes in first so the range used while adopting the offset matches it.
  View::setBounds(sized);
  setContentOffset(newBounds.origin);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!animated) {
    setContentOffset(offset);
    return;
  }
  const Point current = contentOffset();
  // Nothing runs and no did-end-scrolling-animation follows when already there.
  if (offset == current) return;
  if (motion_ != Motion::None) stopMotion();
  decelerating_ = false;
  const double now = RunLoop::main().now();
  // Both axes ease even if one does not change; an axis with equal start and target stays put
  // until the duration ends.
  axisX_ = {AxisMode::Ease, current.x, 0, now, offset.x, sp::kAnimatedScrollDuration, true};
  axisY_ = {AxisMode::Ease, current.y, 0, now, offset.y, sp::kAnimatedScrollDuration, true};
  startMotion(Motion::Animation);
}

void ScrollView::setContentSize(Size size) {
  contentSize_ = size;
  // Size observers hear before the clamp, which may then move the offset and notify offset
  // observers.
  if (auto observers = sizeObservers_) observers->notify(*this);
  clampIntoRange();
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
  contentInset_ = insets;
  clampIntoRange();
}

void ScrollView::clampIntoRange() {
  // While a finger or a motion moves the content, the range change is left to the drag or to
  // stepAxis, which springs an idle axis back when decelerating.
  if (dragging_ || motion_ != Motion::None || tracking_) return;
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  const Point current = contentOffset();
  const Point clamped{clampTo(current.x, min.x, max.x), clampTo(current.y, min.y, max.y)};
  if (!(clamped == current)) setContentOffset(clamped);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  const Size size = bounds().size;
  Point target = contentOffset();
  // A rect before the visible span aligns its start; one past it aligns its end, unless longer
  // than the view: offset 0, extent 100, rect 150 to 180 gives min(150, 80) = 80, while a rect of
  // length 200 at 150 gives 150.
  auto fit = [](double offset, double extent, double start, double length) {
    if (start < offset) return start;
    if (start + length > offset + extent) return std::min(start, start + length - extent);
    return offset;
  };
  target.x = clampTo(fit(target.x, size.width, rect.x(), rect.width()), min.x, max.x);
  target.y = clampTo(fit(target.y, size.height, rect.y(), rect.height()), min.y, max.y);
  setContentOffset(target, animated);
}

ScrollViewObservation ScrollView::observeContentOffset(ScrollViewObserverList::Handler handler) {
  return ScrollViewObservation(offsetObservers_, offsetObservers_->add(std::move(handler)));
}

ScrollViewObservation ScrollView::observeContentSize(ScrollViewObserverList::Handler handler) {
  return ScrollViewObservation(sizeObservers_, sizeObservers_->add(std::move(handler)));
}

std::shared_ptr<void> ScrollView::attachment(const void* key) const {
  auto it = attachments_.find(key);
  return it == attachments_.end() ? nullptr : it->second;
}

void ScrollView::setAttachment(const void* key, std::shared_ptr<void> value) {
  // A null value erases the key, so attachment() returns null either way.
  if (value) {
    attachments_[key] = std::move(value);
  } else {
    attachments_.erase(key);
  }
}

// --- Dragging ---

void ScrollView::touchDown() {
  // Cleared again by ScrollViewDrag::lifted when the last finger lifts.
  tracking_ = true;
  if (motion_ == Motion::Deceleration) {
    // A finger catches the moving content; it settles again when the finger lifts.
    stopMotion();
    decelerating_ = false;
    caughtMoving_ = true;
  } else if (motion_ == Motion::Animation) {
    stopMotion();
  }
}

void ScrollView::touchUpWithoutDrag() {
  const bool caught = caughtMoving_;
  caughtMoving_ = false;
  // A drag that began is settled by endDrag instead.
  if (dragging_) return;
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  const Point current = contentOffset();
  const bool outOfRange =
      current.x < min.x || current.x > max.x || current.y < min.y || current.y > max.y;
  // A zero-velocity plan springs back from out of range or snaps to a page; in range without
  // paging it leaves every axis idle and nothing starts. An animation stopped by touchDown is not
  // caught and stays where it stopped.
  if (!caught && !outOfRange) return;
  if (planRelease({0, 0})) {
    decelerating_ = true;
    startMotion(Motion::Deceleration);
  }
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
  switch (pan.state()) {
    case GestureRecognizerState::Began:
      beginDrag();
      moveDrag(pan);
      break;
    case GestureRecognizerState::Changed:
      moveDrag(pan);
      break;
    case GestureRecognizerState::Ended:
      endDrag(pan.velocityInView(this));
      break;
    case GestureRecognizerState::Cancelled:
      // A cancelled drag carries no fling: only a spring back or a page snap can follow.
      endDrag({0, 0});
      break;
    default:
      break;
  }
}

void ScrollView::beginDrag() {
  if (motion_ != Motion::None) stopMotion();
  decelerating_ = false;
  caughtMoving_ = false;
  dragging_ = true;
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  const Point current = contentOffset();
  // Converted back to the unconstrained offset, because moveDrag applies the rubber band to this
  // start minus the translation; a drag begun on a stretched edge thus carries on from where the
  // content stands.
  dragRawStart_ = {sp::unRubberBand(current.x, min.x, max.x),
                   sp::unRubberBand(current.y, min.y, max.y)};
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::moveDrag(PanGestureRecognizer& pan) {
  if (!dragging_) return;
  const Point t = pan.translationInView(this);
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  Point offset = contentOffset();
  // An axis that cannot scroll keeps its offset.
  if (canScrollHorizontally())
    offset.x = sp::rubberBand(dragRawStart_.x - t.x, min.x, max.x, bounces_);
  if (canScrollVertically())
    offset.y = sp::rubberBand(dragRawStart_.y - t.y, min.y, max.y, bounces_);
  applyOffset(offset);
}

void ScrollView::endDrag(Point fingerVelocity) {
  if (!dragging_) return;
  // Content moves against the finger, so the finger's velocity is negated; axes that cannot scroll
  // get none.
  const Point velocity{canScrollHorizontally() ? -fingerVelocity.x : 0,
                       canScrollVertically() ? -fingerVelocity.y : 0};
  auto keepAlive = weak_from_this().lock();
  if (auto d = delegate())
    d->scrollViewWillEndDragging(*this, {velocity.x / 1000, velocity.y / 1000});
  const bool willDecelerate = planRelease(velocity);
  dragging_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
  // A delegate callback may have begun a new drag, which then owns the content.
  if (!willDecelerate || dragging_) return;
  if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
  // The delegate may have moved the content: plan again from where it is now.
  if (planRelease(velocity)) {
    decelerating_ = true;
    startMotion(Motion::Deceleration);
  } else {
    decelerating_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
  }
}

bool ScrollView::planRelease(Point velocity) {
  const double now = RunLoop::main().now();
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  const Point current = contentOffset();
  const Size page = bounds().size;
  // With paging, a flick faster than 300 points per second goes to the next or previous page, else
  // the nearest: page 320, offset 400 gives position 1.25, so v 500 aims at 640, v 0 at 320 and v
  // -500 at 320. Out of range the axis springs to the near edge; in range it decays only above the
  // rest velocity, else stays idle.
  auto plan = [&](double offset, double v, double lo, double hi, double pageSize) {
    Axis axis;
    if (pagingEnabled_ && pageSize > 0) {
      const double position = offset / pageSize;
      double index;
      if (v > kPagingFlickVelocity) {
        index = std::floor(position) + 1;
      } else if (v < -kPagingFlickVelocity) {
        index = std::ceil(position) - 1;
      } else {
        index = std::round(position);
      }
      const double target = clampTo(index * pageSize, lo, hi);
      if (target != offset)
        axis = {AxisMode::Ease, offset, 0, now, target, sp::kPagingDuration, false};
    } else if (offset < lo || offset > hi) {
      axis = {AxisMode::Spring, offset, v, now, clampTo(offset, lo, hi), 0, false, offset < lo};
    } else if (std::fabs(v) > sp::kRestVelocity) {
      axis = {AxisMode::Decay, offset, v, now, 0, 0, false};
    }
    return axis;
  };
  axisX_ = plan(current.x, velocity.x, min.x, max.x, page.width);
  axisY_ = plan(current.y, velocity.y, min.y, max.y, page.height);
  // True when either axis will move.
  return axisX_.mode != AxisMode::Idle || axisY_.mode != AxisMode::Idle;
}

void ScrollView::adoptProgrammaticOffset(Point offset) {
  if (dragging_ && pan_) {
    // The drag goes on from the new place.
    const Point t = pan_->translationInView(this);
    const Point min = minimumContentOffset();
    const Point max = maximumContentOffset();
    // Adding the current translation makes moveDrag's start minus translation equal the new
    // offset's unconstrained value, so the finger drags on from there.
    dragRawStart_ = {sp::unRubberBand(offset.x, min.x, max.x) + t.x,
                     sp::unRubberBand(offset.y, min.y, max.y) + t.y};
  }
  if (motion_ == Motion::Animation) {
    // An animation is abandoned outright; stopMotion sends no did-end-scrolling-animation.
    stopMotion();
  } else if (motion_ == Motion::Deceleration) {
    // The deceleration goes on from the new place with the speed it had.
    const double now = RunLoop::main().now();
    // Decay and spring keep the velocity they have now, computed from the old start; an ease keeps
    // its remaining time and target. Each then restarts from the new value at the current time.
    auto rebase = [&](Axis& axis, double value) {
      switch (axis.mode) {
        case AxisMode::Decay:
          axis.velocity =
              sp::decay(axis.start, axis.velocity, decelerationRate_, now - axis.startTime)
                  .velocity;
          break;
        case AxisMode::Spring:
          axis.velocity =
              sp::spring(axis.start, axis.velocity, axis.target, now - axis.startTime).velocity;
          break;
        case AxisMode::Ease:
          axis.duration = std::max(0.0, axis.startTime + axis.duration - now);
          break;
        case AxisMode::Idle:
          break;
      }
      axis.start = value;
      axis.startTime = now;
    };
    rebase(axisX_, offset.x);
    rebase(axisY_, offset.y);
  }
}

// --- Motion ---

void ScrollView::startMotion(Motion motion) {
  motion_ = motion;
  // Every start and stop moves the generation, which tick compares after its notifications.
  ++motionGeneration_;
  // A ticker already running is reused.
  if (!ticker_) ticker_ = FrameClock::main().start([this] { tick(); });
}

void ScrollView::stopMotion() {
  motion_ = Motion::None;
  axisX_ = {};
  axisY_ = {};
  ++motionGeneration_;
  ticker_.reset();
}

void ScrollView::finishMotion() {
  // Read before stopMotion resets it; the delegate hears only after the state is cleared, so it
  // may start new motion.
  const Motion finished = motion_;
  stopMotion();
  if (finished == Motion::Deceleration) {
    decelerating_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
  } else if (finished == Motion::Animation) {
    if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
  }
}

// Returns this frame's offset for the axis, clearing the axis once it comes to rest.
double ScrollView::stepAxis(Axis& axis, double current, double min, double max, double now) {
  const double elapsed = now - axis.startTime;
  switch (axis.mode) {
    case AxisMode::Idle:
      // Content or insets changed under a settled axis while the other still moves.
      if (motion_ == Motion::Deceleration && (current < min || current > max)) {
        axis = {AxisMode::Spring,           current, 0,     now,
                clampTo(current, min, max), 0,       false, current < min};
      }
      return current;
    case AxisMode::Decay: {
      const sp::AxisState s = sp::decay(axis.start, axis.velocity, decelerationRate_, elapsed);
      if (s.offset < min || s.offset > max) {
        // Without bounces the decay stops at the edge at once.
        if (!bounces_) {
          axis = {};
          return clampTo(s.offset, min, max);
        }
        // A decay crossing the edge hands its velocity to a spring starting now.
        axis = {AxisMode::Spring, s.offset, s.velocity, now, clampTo(s.offset, min, max), 0, false,
                s.offset < min};
        return s.offset;
      }
      if (std::fabs(s.velocity) < sp::kRestVelocity) axis = {};
      return s.offset;
    }
    case AxisMode::Spring: {
      const sp::AxisState s = sp::spring(axis.start, axis.velocity, axis.target, elapsed);
      const double edge = axis.towardMin ? min : max;
      // The target no longer matching the near edge means the range moved during the spring.
      if (edge != axis.target) {
        // The range moved (an inset or the content changed): stop where the content now fits,
        // else spring to the new edge.
        if (s.offset >= min && s.offset <= max) {
          axis = {};
          return s.offset;
        }
        axis = {AxisMode::Spring, s.offset, s.velocity, now, edge, 0, false, axis.towardMin};
        return s.offset;
      }
      // A settled spring lands exactly on its target.
      if (sp::springSettled(s, axis.target)) {
        const double rest = axis.target;
        axis = {};
        return rest;
      }
      return s.offset;
    }
    case AxisMode::Ease: {
      // A zero duration jumps to the target; duration 0.3 and elapsed 0.15 give progress 0.5.
      const double progress = axis.duration > 0 ? elapsed / axis.duration : 1.0;
      if (progress >= 1.0) {
        const double rest = axis.target;
        axis = {};
        return rest;
      }
      const double f = axis.easeInOut ? sp::easeInOut(progress) : sp::easeOut(progress);
      return axis.start + (axis.target - axis.start) * f;
    }
  }
  return current;
}

void ScrollView::tick() {
  auto keepAlive = weak_from_this().lock();
  const double now = RunLoop::main().now();
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  const Point current = contentOffset();
  // Captured before applyOffset, whose handlers may restart or stop the motion.
  const unsigned generation = motionGeneration_;
  Point next{stepAxis(axisX_, current.x, min.x, max.x, now),
             stepAxis(axisY_, current.y, min.y, max.y, now)};
  // On the way the content stops on whole pixels of the screen, so each frame moves what was
  // already painted by whole pixels; where it comes to rest stays exact.
  const double scale = Screen::main().scale();
  // Only axes still moving are rounded: at scale 2, 10.3 becomes round(20.6) / 2 = 10.5; an axis
  // that just settled keeps its exact target.
  if (scale > 0) {
    if (axisX_.mode != AxisMode::Idle) next.x = std::round(next.x * scale) / scale;
    if (axisY_.mode != AxisMode::Idle) next.y = std::round(next.y * scale) / scale;
  }
  applyOffset(next);
  // A handler may have started, stopped or moved the motion meanwhile.
  if (generation != motionGeneration_ || motion_ == Motion::None) return;
  if (axisX_.mode != AxisMode::Idle || axisY_.mode != AxisMode::Idle) return;
  // Settled; unless a handler left the content out of range, which springs back first.
  const Point rest = contentOffset();
  const Point lo = minimumContentOffset();
  const Point hi = maximumContentOffset();
  const bool outside = rest.x < lo.x || rest.x > hi.x || rest.y < lo.y || rest.y > hi.y;
  // The stepAxis calls only turn idle, out-of-range axes into springs, without moving anything;
  // the ticker keeps running and the next tick applies them. Without bounces the motion finishes
  // where it is.
  if (motion_ == Motion::Deceleration && outside && bounces_) {
    stepAxis(axisX_, rest.x, lo.x, hi.x, now);
    stepAxis(axisY_, rest.y, lo.y, hi.y, now);
    return;
  }
  finishMotion();
}

}  // namespace kit
