/*
 * Implements views whose geometry and look live in a shared Layer, with the view adding the
 * subview tree, layout flags, damage marks and animation recording on top. The animatable setters
 * compare against the layer, call recordAnimatedChange and then write the layer, so model values
 * change at once while drawing moves. That call records something only inside an animate block.
 * Tree changes go through attach and detachFromSuperview, which send the will/did notifications in
 * a fixed order and move damage and clock marks between windows. A process-wide stack of animation
 * blocks and a nesting counter for performWithoutAnimation are the shared state behind
 * View::animate.
 */
#include "kit/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <typeinfo>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/TypeName.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

// One View::animate block being collected.
struct AnimationBlock {
  double duration;
  double delay;
  unsigned options;
  // Tags every animation from one block, so the completion timer can tell whether they are still
  // on their layers.
  std::uint64_t group;
  // Weak, so a layer freed before the block ends is skipped rather than kept alive.
  std::vector<std::weak_ptr<Layer>> layers;
};

std::vector<AnimationBlock>& animationStack() {
  // Nested animate calls push and pop here, and a change records into the innermost block.
  static std::vector<AnimationBlock> stack;
  return stack;
}

int& withoutAnimationDepth() {
  // Counts nested performWithoutAnimation calls; any nonzero depth turns recording off.
  static int depth = 0;
  return depth;
}

TimingFunction timingFor(unsigned options) {
  // Masks bits 16–17, the curve field. CurveEaseInOut is 0, so it falls through to the default.
  switch (options & (3u << 16)) {
    case AnimationOptionCurveEaseIn:
      return TimingFunction::EaseIn;
    case AnimationOptionCurveEaseOut:
      return TimingFunction::EaseOut;
    case AnimationOptionCurveLinear:
      return TimingFunction::Linear;
    default:
      return TimingFunction::EaseInEaseOut;
  }
}

// The transform taking a point in `v`'s bounds coordinates to its superview's coordinates.
AffineTransform toSuperview(const View& v) {
  const Layer& l = *v.layer();
  Rect b = l.bounds();
  Point a = l.anchorPoint();
  // Moves the anchor point to the origin, applies the layer transform, then translates to the
  // position. For example, with bounds (0,0,100,50), anchor (0.5,0.5) and position (200,100), the
  // bounds point (50,25) maps to (200,100).
  AffineTransform m =
      AffineTransform::makeTranslation(-b.x() - a.x * b.width(), -b.y() - a.y * b.height());
  if (!l.transform().isIdentity()) m = m.concat(l.transform());
  return m.concat(AffineTransform::makeTranslation(l.position().x, l.position().y));
}

}  // namespace

View::View(const Rect& frame) : layer_(std::make_shared<Layer>()) {
  // The layer keeps a raw back pointer, which the destructor clears.
  layer_->view_ = this;
  layer_->setFrame(frame);
  // Only the size comes from the frame; the bounds origin starts at zero.
  layer_->setBounds({0, 0, frame.width(), frame.height()});
}

View::~View() {
  layer_->view_ = nullptr;
  // Clears each surviving subview's link, so superview() on it gives null.
  for (auto& sub : subviews_) sub->superview_.reset();
}

std::shared_ptr<View> View::create(const Rect& frame) { return std::make_shared<View>(frame); }

std::string View::className() const { return unqualifiedTypeName(typeid(*this)); }

// --- Geometry ---

Rect View::frame() const { return layer_->frame(); }

void View::setFrame(const Rect& frame) {
  Size oldSize = layer_->bounds().size;
  Rect oldBounds = layer_->bounds();
  // A scratch layer with the same anchor, transform and bounds works out the position and bounds
  // size that give the requested frame. The real layer is not touched, and no animation is
  // recorded.
  Layer probe;
  probe.setAnchorPoint(layer_->anchorPoint());
  probe.setTransform(layer_->transform());
  probe.setBounds(layer_->bounds());
  probe.setFrame(frame);
  // The bounds origin is kept; only the size follows the new frame.
  Rect newBounds{oldBounds.origin, probe.bounds().size};
  applyGeometry(probe.position(), newBounds);
  // Only a size change autoresizes the subviews and asks for layout; a pure move does neither.
  if (newBounds.size != oldSize) boundsSizeDidChange(oldSize);
}

Rect View::bounds() const { return layer_->bounds(); }

void View::setBounds(const Rect& bounds) {
  Size oldSize = layer_->bounds().size;
  applyGeometry(layer_->position(), bounds);
  if (bounds.size != oldSize) boundsSizeDidChange(oldSize);
}

void View::applyGeometry(Point center, Rect bounds) {
  // Each part is recorded and written only when it differs, so an unchanged position adds no
  // animation.
  if (layer_->position() != center) {
    recordAnimatedChange(AnimatedProperty::Position, layer_->position(), center);
    layer_->setPosition(center);
  }
  if (layer_->bounds() != bounds) {
    recordAnimatedChange(AnimatedProperty::Bounds, layer_->bounds(), bounds);
    layer_->setBounds(bounds);
  }
}

Point View::center() const { return layer_->position(); }

void View::setCenter(Point center) { applyGeometry(center, layer_->bounds()); }

const AffineTransform& View::transform() const { return layer_->transform(); }

void View::setTransform(const AffineTransform& transform) {
  if (transform == layer_->transform()) return;
  recordAnimatedChange(AnimatedProperty::Transform, layer_->transform(), transform);
  layer_->setTransform(transform);
}

void View::boundsSizeDidChange(Size oldSize) {
  if (autoresizesSubviews_) autoresizeSubviews(oldSize);
  setNeedsLayout();
}

namespace {

// Shares `delta` among the flexible parts (margin before, size, margin after) in proportion to
// their current lengths, so each keeps its share; evenly when they are all zero.
void distribute(double delta, bool flexBefore, bool flexSize, bool flexAfter, double& before,
                double& size, double after) {
  // For example, with delta 40, a flexible left margin of 20 and a flexible width of 60, the total
  // is 80, so the margin gains 10 and the width 30. If both were 0, each would gain 20.
  double total = (flexBefore ? before : 0) + (flexSize ? size : 0) + (flexAfter ? after : 0);
  int count = int(flexBefore) + int(flexSize) + int(flexAfter);
  // No flexible part: the subview keeps this dimension as it is.
  if (count == 0) return;
  auto share = [&](bool flex, double length) {
    if (!flex) return 0.0;
    return total > 0 ? delta * length / total : delta / count;
  };
  double dBefore = share(flexBefore, before);
  double dSize = share(flexSize, size);
  before += dBefore;
  size += dSize;
}

}  // namespace

void View::autoresizeSubviews(Size oldSize) {
  Size newSize = layer_->bounds().size;
  double dw = newSize.width - oldSize.width;
  double dh = newSize.height - oldSize.height;
  // No size change, so there is nothing to share out.
  if (dw == 0 && dh == 0) return;
  // Iterates a copy, since a subview's setFrame can run subclass code that may change this list.
  for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) {
    unsigned m = sub->autoresizingMask_;
    if (m == AutoresizingNone) continue;
    Rect f = sub->frame();
    double x = f.x(), w = f.width(), y = f.y(), h = f.height();
    distribute(dw, m & AutoresizingFlexibleLeftMargin, m & AutoresizingFlexibleWidth,
               m & AutoresizingFlexibleRightMargin, x, w, oldSize.width - f.maxX());
    distribute(dh, m & AutoresizingFlexibleTopMargin, m & AutoresizingFlexibleHeight,
               m & AutoresizingFlexibleBottomMargin, y, h, oldSize.height - f.maxY());
    sub->setFrame({x, y, w, h});
  }
}

// --- Appearance ---

double View::alpha() const { return layer_->opacity(); }

void View::setAlpha(double alpha) {
  // The value is clamped first, so 1.5 sets 1, and a clamped value equal to the current opacity
  // does nothing.
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha == layer_->opacity()) return;
  recordAnimatedChange(AnimatedProperty::Opacity, layer_->opacity(), alpha);
  layer_->setOpacity(alpha);
}

bool View::isHidden() const { return layer_->isHidden(); }

void View::setHidden(bool hidden) {
  if (hidden == layer_->isHidden()) return;
  // Not recorded, so hidden switches at once even inside an animate block.
  layer_->setHidden(hidden);
}

Color View::backgroundColor() const { return layer_->backgroundColor(); }

void View::setBackgroundColor(Color color) {
  if (color == layer_->backgroundColor()) return;
  recordAnimatedChange(AnimatedProperty::BackgroundColor, layer_->backgroundColor(), color);
  layer_->setBackgroundColor(color);
}

bool View::clipsToBounds() const { return layer_->masksToBounds(); }
void View::setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }

void View::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  setNeedsDisplay();
}

std::shared_ptr<View> View::viewWithTag(int tag) {
  // Tags default to 0, so asking for 0 returns this view unless it has another tag. The search is
  // depth-first, parent before subviews.
  if (tag_ == tag) return shared_from_this();
  for (const auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

bool View::visitTree(Search search,
                     const std::function<bool(const std::shared_ptr<View>&)>& visit) {
  // Under ShownOnly, a hidden view and its whole subtree are skipped, and the visitor never sees
  // them.
  if (search == Search::ShownOnly && isHidden()) return false;
  if (visit(shared_from_this())) return true;
  // A copy: a visit may move views about.
  const std::vector<std::shared_ptr<View>> subviews = subviews_;
  for (const auto& sub : subviews) {
    if (sub->visitTree(search, visit)) return true;
  }
  return false;
}

// --- The tree ---

Window* View::window() const {
  // Climbs to the root. Only a Window root counts, so a tree not in a window gives null.
  const View* v = this;
  std::shared_ptr<View> parent = superview();
  while (parent) {
    v = parent.get();
    parent = parent->superview();
  }
  return dynamic_cast<Window*>(const_cast<View*>(v));
}

bool View::isDescendantOfView(const View* view) const {
  if (!view) return false;
  if (view == this) return true;
  for (auto p = superview(); p; p = p->superview()) {
    if (p.get() == view) return true;
  }
  return false;
}

void View::notifyWindowChange(Window* oldWindow, Window* newWindow) {
  if (oldWindow == newWindow) return;
  if (newWindow != nullptr) {
    // Marks queued in a window gone before may name a new one at the same address.
    dirtyIn_ = animatingIn_ = clockIn_ = nullptr;
    // What follows the clock or animates in it goes on in the new window.
    const double now = currentMediaTime();
    if (std::isfinite(nextDisplayChange(now))) newWindow->damage().viewFollowsClock(*this);
    if (layer_->animationEndTime() > now) newWindow->damage().viewAnimates(*this);
  }
  didMoveToWindow();
  // The controller hears after the view's own didMoveToWindow, and subviews hear after both,
  // parent first.
  if (auto vc = viewController_.lock()) vc->viewDidMoveToWindow(newWindow);
  // A copy, as a notification may change the subviews.
  for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) {
    sub->notifyWindowChange(oldWindow, newWindow);
  }
}

namespace {

void willMoveToWindowTree(View& view, Window* newWindow) {
  view.willMoveToWindow(newWindow);
  for (const auto& sub : std::vector<std::shared_ptr<View>>(view.subviews())) {
    willMoveToWindowTree(*sub, newWindow);
  }
}

}  // namespace

void View::attach(const std::shared_ptr<View>& view, size_t index) {
  // Rejects null, this view itself, or one of its ancestors, which would make a cycle.
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;
  auto keep = view;  // NOLINT(performance-unnecessary-copy-initialization): the move below may drop
                     // the last other reference
  if (view->superview().get() == this) {
    // Already a subview, so only its place changes and no move notifications are sent. The index
    // counts places before removal: moving A to 3 in [A,B,C,D] erases it, lowers the index to 2,
    // and gives [B,C,A,D].
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    size_t from = static_cast<size_t>(it - subviews_.begin());
    subviews_.erase(it);
    if (index > from) --index;
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
    view->setNeedsDisplay();
    return;
  }
  Window* oldWindow = view->window();
  Window* newWindow = window();
  // Order: willMoveToSuperview, then willMoveToWindow on the whole subtree if the window changes,
  // then a silent detach, the insert, didMoveToSuperview, the window notifications and
  // didAddSubview.
  view->willMoveToSuperview(this);
  if (oldWindow != newWindow) willMoveToWindowTree(*view, newWindow);
  // false keeps the old parent's removal from sending its own will/did calls, since this move
  // sends them.
  view->detachFromSuperview(false);
  // An index past the end is clamped, so the view goes on top.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
  view->superview_ = weak_from_this();
  view->didMoveToSuperview();
  view->notifyWindowChange(oldWindow, newWindow);
  didAddSubview(view.get());
  view->setNeedsLayout();
  view->setNeedsDisplay();
}

void View::addSubview(const std::shared_ptr<View>& view) { attach(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) { attach(view, index); }

void View::insertSubviewAbove(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // An unknown sibling puts the view on top here, and at the back in insertSubviewBelow.
  attach(view, it == subviews_.end() ? subviews_.size()
                                     : static_cast<size_t>(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  attach(view, it == subviews_.end() ? 0 : static_cast<size_t>(it - subviews_.begin()));
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.push_back(view);
  view->setNeedsDisplay();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): `view` may be the erased entry
  auto keep = view;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
  keep->setNeedsDisplay();
}

void View::exchangeSubviews(size_t index1, size_t index2) {
  // Indices out of range leave the list unchanged.
  if (index1 < subviews_.size() && index2 < subviews_.size()) {
    std::swap(subviews_[index1], subviews_[index2]);
    subviews_[index1]->setNeedsDisplay();
    subviews_[index2]->setNeedsDisplay();
  }
}

void View::detachFromSuperview(bool notify) {
  auto parent = superview();
  if (!parent) return;
  // Holds a strong reference so erasing this view from the parent's list cannot free it during the
  // call.
  auto self = shared_from_this();
  Window* oldWindow = window();
  if (oldWindow) {
    auto fr = oldWindow->firstResponder();
    // A first responder inside the leaving subtree resigns before anything else happens to the
    // tree.
    if (fr && (fr.get() == this || fr->isDescendantOfView(this))) fr->resignFirstResponder();
  }
  parent->willRemoveSubview(this);
  if (notify) {
    willMoveToSuperview(nullptr);
    if (oldWindow) willMoveToWindowTree(*this, nullptr);
  }
  // The damage hears of the removal while the view is still in the parent's list.
  if (oldWindow) oldWindow->damage().viewRemoved(*this);
  auto& list = parent->subviews_;
  list.erase(std::find(list.begin(), list.end(), self));
  superview_.reset();
  if (notify) {
    didMoveToSuperview();
    notifyWindowChange(oldWindow, nullptr);
  }
}

void View::removeFromSuperview() { detachFromSuperview(true); }

void View::didAddSubview(View*) {}
void View::willRemoveSubview(View*) {}
void View::willMoveToSuperview(View*) {}
void View::didMoveToSuperview() {}
void View::willMoveToWindow(Window*) {}
void View::didMoveToWindow() {}

// --- Layout ---

void View::layoutSubviews() {}

void View::setNeedsLayout() {
  needsLayout_ = true;
  // Every view above learns that something below waits; a marked one has its own above marked.
  for (auto parent = superview_.lock(); parent && !parent->subviewNeedsLayout_;
       parent = parent->superview_.lock()) {
    parent->subviewNeedsLayout_ = true;
  }
  // Each call asks the window for a pass; a view outside a window only keeps its flags.
  if (Window* w = window()) w->scheduleLayoutPass();
}

void View::layoutIfNeeded() {
  auto self = shared_from_this();
  if (needsLayout_) {
    // Cleared before layoutSubviews, so a setNeedsLayout from inside it marks the view again
    // instead of being lost.
    needsLayout_ = false;
    layoutSubviews();
  }
  // A pass goes down only where some view waits, not through the whole tree.
  if (!subviewNeedsLayout_) return;
  // Cleared before descending; a subview that marks itself during the pass sets it again.
  subviewNeedsLayout_ = false;
  for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const { return layer_->bounds().size; }

void View::sizeToFit() {
  // Passes the current size as the limit. The default sizeThatFits returns it, so a plain View
  // keeps its size.
  Size s = sizeThatFits(layer_->bounds().size);
  Rect f = frame();
  setFrame({f.origin, s});
}

// --- Drawing ---

void View::draw(GraphicsContext&, const Rect&) {}

void View::setNeedsDisplay() {
  // The generation increments even when the view is in no window.
  ++displayGeneration_;
  if (Window* w = window()) w->damage().viewChanged(*this);
}

void View::setNeedsDisplayInRect(const Rect& rect) {
  ++displayGeneration_;
  if (Window* w = window()) w->damage().viewRectChanged(*this, rect);
}

double View::nextDisplayChange(double) const { return std::numeric_limits<double>::infinity(); }

void View::displayFollowsClock() {
  if (Window* w = window()) w->damage().viewFollowsClock(*this);
}

// --- Coordinates ---

AffineTransform View::transformToRoot() const {
  // The product runs from this view up to, but not through, the root. The root's own transform is
  // left out, so the result is in the root's bounds coordinates.
  AffineTransform m;
  const View* v = this;
  for (auto parent = superview(); parent; parent = parent->superview()) {
    m = m.concat(toSuperview(*v));
    v = parent.get();
  }
  return m;
}

Point View::convertPointTo(Point point, const View* view) const {
  Point inRoot = transformToRoot().apply(point);
  // Goes into root coordinates, then through the inverse of the target view's root transform.
  return view ? view->transformToRoot().inverted().apply(inRoot) : inRoot;
}

Point View::convertPointFrom(Point point, const View* view) const {
  Point inRoot = view ? view->transformToRoot().apply(point) : point;
  return transformToRoot().inverted().apply(inRoot);
}

Rect View::convertRectTo(const Rect& rect, const View* view) const {
  AffineTransform m = transformToRoot();
  // This view's transform comes first, then the inverse of the target's, the same path
  // convertPointTo takes.
  if (view) m = m.concat(view->transformToRoot().inverted());
  return m.apply(rect);
}

Rect View::convertRectFrom(const Rect& rect, const View* view) const {
  AffineTransform m = view ? view->transformToRoot() : AffineTransform{};
  m = m.concat(transformToRoot().inverted());
  return m.apply(rect);
}

// --- Hit testing ---

std::shared_ptr<View> View::hitTest(Point point) {
  // A hidden, non-interactive or nearly transparent view hides its whole subtree from hits.
  if (isHidden() || !userInteractionEnabled_ || alpha() <= 0.01) return nullptr;
  // A view moving in an animation that did not allow interaction takes no touches.
  if (!layer_->propertyAnimations().empty() && layer_->blocksInteraction(currentMediaTime()))
    return nullptr;
  // A point outside these bounds is never passed on, even to subviews that extend past them.
  if (!pointInside(point)) return nullptr;
  // The last subview is frontmost, so it is tried first. The point is taken into each subview's
  // bounds coordinates through the inverse of toSuperview.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    auto sub = *it;
    Point local = toSuperview(*sub).inverted().apply(point);
    if (auto hit = sub->hitTest(local)) return hit;
  }
  // No subview took the point, so this view is the hit.
  return shared_from_this();
}

bool View::pointInside(Point point) const { return bounds().contains(point); }

// --- Gesture recognisers ---

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // A recogniser belongs to one view at a time. Adding it elsewhere removes it from its old view,
  // and adding it again to the same view does nothing.
  if (auto old = recognizer->view()) {
    if (old.get() == this) return;
    old->removeGestureRecognizer(recognizer);
  }
  recognizer->view_ = weak_from_this();
  gestureRecognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
  if (it == gestureRecognizers_.end()) return;
  recognizer->view_.reset();
  gestureRecognizers_.erase(it);
}

bool View::gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

// --- First responder ---

bool View::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  Window* w = window();
  if (!w) return false;
  auto current = w->firstResponder();
  if (current.get() == this) return true;
  if (current) {
    // While the old responder resigns, the window's switchingResponder_ tells whether the new one
    // uses the keyboard. It is cleared whatever the result.
    w->switchingResponder_ = usesKeyboard();
    bool resigned = current->resignFirstResponder();
    w->switchingResponder_ = false;
    // A refusal leaves the old responder in place, and this view does not become first.
    if (!resigned) return false;
  }
  w->setFirstResponder(shared_from_this());
  return true;
}

bool View::resignFirstResponder() {
  Window* w = window();
  if (w && w->firstResponder().get() == this) w->setFirstResponder(nullptr);
  // Always returns true, even when this view was not first responder.
  return true;
}

bool View::isFirstResponder() const {
  Window* w = window();
  return w && w->firstResponder().get() == this;
}

bool View::endEditing(bool) {
  Window* w = window();
  if (!w) return true;
  auto fr = w->firstResponder();
  // Returns the resigning responder's answer; true when nothing inside needs to resign.
  if (fr && (fr.get() == this || fr->isDescendantOfView(this))) return fr->resignFirstResponder();
  return true;
}

// --- Responder chain ---

Responder* View::nextResponder() const {
  // A controller's root view passes events to the controller before its superview.
  if (auto vc = viewController_.lock()) return vc.get();
  return superview().get();
}

// --- Animation ---

bool View::isAnimating() { return !animationStack().empty() && withoutAnimationDepth() == 0; }

void View::recordAnimatedChange(AnimatedProperty property, AnimatedValue from, AnimatedValue to) {
  // Outside any block, or inside performWithoutAnimation, the new value simply applies.
  if (!isAnimating()) return;
  AnimationBlock& block = animationStack().back();
  // A zero-duration block records nothing, so its changes jump straight to the new values.
  if (block.duration <= 0) return;
  double now = currentMediaTime();
  // Start from what is on screen now, so a new animation takes over smoothly from one in flight.
  AnimatedValue shown = layer_->presentedValue(property, now, std::move(from));
  PropertyAnimation a{property,       shown,
                      std::move(to),  now + block.delay,
                      block.duration, timingFor(block.options),
                      block.group,    (block.options & AnimationOptionAllowUserInteraction) != 0};
  layer_->addPropertyAnimation(std::move(a));
  // The layer is remembered so the completion timer can look for this block's group on it.
  block.layers.push_back(layer_);
}

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool finished)> completion, double delay, unsigned options) {
  // Group numbers are process-wide and only grow, so two blocks never share one.
  static std::uint64_t nextGroup = 1;
  animationStack().push_back(
      {std::max(0.0, duration), std::max(0.0, delay), options, nextGroup++, {}});
  if (changes) changes();
  // Popped only after changes ran, so an animate call nested inside changes records into its own
  // block.
  AnimationBlock block = std::move(animationStack().back());
  animationStack().pop_back();

  // The timer is set for delay plus duration, or 0 when nothing animates. For example, a delay of
  // 0.2 and a duration of 0.3 give 0.5.
  double end = block.duration > 0 ? block.delay + block.duration : 0;
  RunLoop::main().addTimer(end, 0, [block, completion = std::move(completion)] {
    bool finished = true;
    double now = currentMediaTime();
    std::vector<std::shared_ptr<Layer>> layers;
    for (const auto& weak : block.layers) {
      auto layer = weak.lock();
      if (!layer) continue;
      const auto& list = layer->propertyAnimations();
      // finished turns false when a live layer no longer holds an animation of this group. Freed
      // layers are skipped and do not affect it.
      bool present = std::any_of(list.begin(), list.end(), [&](const PropertyAnimation& a) {
        return a.group == block.group;
      });
      if (!present) finished = false;
      layers.push_back(std::move(layer));
    }
    // Pruning comes after every layer has been checked, so it cannot hide this block's animations
    // from the check.
    for (const auto& layer : layers) layer->prunePropertyAnimations(now);
    if (completion) completion(finished);
  });
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
  // A depth counter, not a flag, so the inner call of a nested pair does not turn recording back
  // on.
  ++withoutAnimationDepth();
  if (changes) changes();
  --withoutAnimationDepth();
}

// --- Dumps ---

void View::dumpProperties(Json&) const {}

}  // namespace kit
