/*
 * Implements the layer tree: a frame derived from position, bounds, anchor point and transform;
 * sublayers held by shared pointers under a weak superlayer link; and two kinds of animation.
 * Every change that affects drawing ends in setNeedsDisplay, which climbs the superlayer chain to
 * the first layer owned by a view and marks that view. Keyed animations are stored in animations_
 * with their start time, and a DelayedCall in removals_ takes each finite one out when it ends.
 * Property animations recorded by View::animate stay in propertyAnimations_ until
 * prunePropertyAnimations drops them. presentation(t) layers both kinds over the model values to
 * give what is drawn at time t.
 */
#include "kit/ui/Layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/foundation/DelayedCall.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

std::shared_ptr<Layer> Layer::create() { return std::make_shared<Layer>(); }

Layer::Layer() = default;

Layer::~Layer() = default;

// Builds the bounds-sized rect so that the anchor point sits at the origin, transforms it, then
// moves it to the position. For example, bounds 100x40, anchor (0.5, 0.5), position (200, 100) and
// identity give local {-50, -20, 100, 40} and frame {150, 80, 100, 40}.
Rect Layer::frame() const {
  double w = bounds_.width(), h = bounds_.height();
  Rect local{-anchorPoint_.x * w, -anchorPoint_.y * h, w, h};
  Rect r = transform_.isIdentity() ? local : transform_.apply(local);
  return r.offsetBy(position_.x, position_.y);
}

// Each parent is locked while it is read. A chain that ends without a view, either a free-standing
// tree or one whose parent is gone, gives null.
View* Layer::owningView() const {
  for (const Layer* l = this; l != nullptr;) {
    if (l->view_ != nullptr) return l->view_;
    auto parent = l->superlayer_.lock();
    l = parent.get();
  }
  return nullptr;
}

void Layer::setNeedsDisplay() {
  if (View* v = owningView()) v->setNeedsDisplay();
}

namespace {

// Marks the owning view for display. If that view is in a window, the window's damage tracking is
// also told the view animates. A layer under no view is ignored.
void noteAnimation(const Layer& layer) {
  View* v = layer.owningView();
  if (v == nullptr) return;
  v->setNeedsDisplay();
  if (Window* w = v->window()) w->damage().viewAnimates(*v);
}

}  // namespace

// Starts at minus infinity, so a tree with no animations reports minus infinity. A keyed animation
// that repeats forever has an infinite activeDuration, so the result becomes infinity. Sublayers
// and the mask are searched recursively.
double Layer::animationEndTime() const {
  double end = -std::numeric_limits<double>::infinity();
  for (const PropertyAnimation& a : propertyAnimations_) end = std::max(end, a.begin + a.duration);
  for (const auto& [key, k] : animations_) {
    end = std::max(end, k.start + k.animation->activeDuration());
  }
  for (const auto& sub : sublayers_) end = std::max(end, sub->animationEndTime());
  if (mask_) end = std::max(end, mask_->animationEndTime());
  return end;
}

// Inverse of frame(); only the bounds size changes, never its origin. With the identity transform,
// position = origin + anchor × size: frame {150, 80, 100, 40} with anchor (0.5, 0.5) gives
// position (200, 100).
void Layer::setFrame(const Rect& f) {
  Size size = f.size;
  const Point oldPosition = position_;
  if (transform_.isIdentity()) {
    position_ = {f.x() + anchorPoint_.x * size.width, f.y() + anchorPoint_.y * size.height};
  } else {
    // A transformed layer takes the frame's size for its bounds and keeps its centre at the
    // frame's centre.
    Size off = transform_.apply(
        Size{(anchorPoint_.x - 0.5) * size.width, (anchorPoint_.y - 0.5) * size.height});
    position_ = {f.midX() + off.width, f.midY() + off.height};
  }
  // Redraws only when the size or the position actually changed.
  if (bounds_.size != size || position_ != oldPosition) {
    bounds_.size = size;
    setNeedsDisplay();
  }
}

// Null and self are ignored. Detaching from the old parent first keeps a layer in at most one
// sublayers list. The animation check runs before the push because `layer` is moved-from
// afterwards; an animated subtree makes the owning view note that it animates.
void Layer::addSublayer(std::shared_ptr<Layer> layer) {
  if (!layer || layer.get() == this) return;
  layer->removeFromSuperlayer();
  layer->superlayer_ = weak_from_this();
  const bool animated = layer->animationEndTime() > -std::numeric_limits<double>::infinity();
  sublayers_.push_back(std::move(layer));
  if (animated) noteAnimation(*this);
  setNeedsDisplay();
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
  if (!layer || layer.get() == this) return;
  layer->removeFromSuperlayer();
  layer->superlayer_ = weak_from_this();
  // An index past the end is clamped to the count, so the layer is appended.
  index = std::min(index, sublayers_.size());
  const bool animated = layer->animationEndTime() > -std::numeric_limits<double>::infinity();
  sublayers_.insert(sublayers_.begin() + static_cast<long>(index), std::move(layer));
  if (animated) noteAnimation(*this);
  setNeedsDisplay();
}

void Layer::removeFromSuperlayer() {
  // The link is cleared before the null check, so a layer whose parent has died still ends up
  // detached.
  auto parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  auto& list = parent->sublayers_;
  // Erasing by identity removes every entry that points at this layer. Afterwards the former
  // parent's view is redrawn, because this layer no longer reaches a view.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const std::shared_ptr<Layer>& l) { return l.get() == this; }),
             list.end());
  parent->setNeedsDisplay();
}

void Layer::addAnimation(std::shared_ptr<LayerAnimation> animation, const std::string& key) {
  if (!animation) return;
  double now = currentMediaTime();
  // A positive beginTime is used as-is; 0 or less means "now".
  double start = animation->beginTime > 0 ? animation->beginTime : now;
  // Drops any removal scheduled for an earlier animation under this key.
  removals_.erase(key);
  noteAnimation(*this);
  double total = animation->activeDuration();
  // Only finite animations removed on completion get a timer. The delay is start + total − now,
  // clamped at 0 for a start in the past. Example: now 10, beginTime 0, duration 0.25, repeatCount
  // 2 gives total 0.5 and a delay of 0.5.
  if (animation->removedOnCompletion && std::isfinite(total)) {
    LayerAnimation* raw = animation.get();
    removals_.emplace(key, DelayedCall(std::max(0.0, start + total - now), [this, key, raw] {
                        auto it = animations_.find(key);
                        // The pointer comparison makes the callback erase only the animation it
                        // was scheduled for, never a later one stored under the same key.
                        if (it != animations_.end() && it->second.animation.get() == raw) {
                          animations_.erase(it);
                          setNeedsDisplay();
                        }
                      }));
  }
  // operator[] replaces any animation already under the key.
  animations_[key] = Keyed{std::move(animation), start};
}

void Layer::removeAnimationForKey(const std::string& key) {
  // Redraws only if something was erased; the pending removal is dropped either way.
  if (animations_.erase(key) != 0) setNeedsDisplay();
  removals_.erase(key);
}

void Layer::removeAllAnimations() {
  // Checked before clearing, so an already empty layer is not redrawn.
  if (!animations_.empty() || !propertyAnimations_.empty()) setNeedsDisplay();
  animations_.clear();
  removals_.clear();
  propertyAnimations_.clear();
}

std::shared_ptr<LayerAnimation> Layer::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  return it == animations_.end() ? nullptr : it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  // std::map yields the keys in sorted order.
  for (const auto& [k, v] : animations_) keys.push_back(k);
  return keys;
}

void Layer::addPropertyAnimation(PropertyAnimation animation) {
  // No de-duplication: several animations of the same property can coexist.
  propertyAnimations_.push_back(std::move(animation));
  noteAnimation(*this);
}

void Layer::prunePropertyAnimations(double now) {
  propertyAnimations_.erase(
      std::remove_if(propertyAnimations_.begin(), propertyAnimations_.end(),
                     [now](const PropertyAnimation& a) { return a.begin + a.duration <= now; }),
      propertyAnimations_.end());
}

bool Layer::blocksInteraction(double now) const {
  for (const PropertyAnimation& a : propertyAnimations_) {
    // Only the end time is checked, so an animation still waiting for its begin also blocks
    // touches.
    if (!a.allowsUserInteraction && now < a.begin + a.duration) return true;
  }
  return false;
}

namespace {

double mix(double a, double b, double f) { return a + (b - a) * f; }

AnimatedValue interpolateValue(const AnimatedValue& from, const AnimatedValue& to, double f) {
  // Values of different alternatives are not blended; the value switches from `from` to `to` only
  // at f = 1.
  if (from.index() != to.index()) return f < 1 ? from : to;
  if (auto a = std::get_if<double>(&from)) return mix(*a, std::get<double>(to), f);
  if (auto a = std::get_if<Point>(&from)) {
    const Point& b = std::get<Point>(to);
    return Point{mix(a->x, b.x, f), mix(a->y, b.y, f)};
  }
  if (auto a = std::get_if<Rect>(&from)) {
    const Rect& b = std::get<Rect>(to);
    return Rect{mix(a->x(), b.x(), f), mix(a->y(), b.y(), f), mix(a->width(), b.width(), f),
                mix(a->height(), b.height(), f)};
  }
  if (auto a = std::get_if<AffineTransform>(&from)) {
    const AffineTransform& b = std::get<AffineTransform>(to);
    return AffineTransform{mix(a->a, b.a, f), mix(a->b, b.b, f),   mix(a->c, b.c, f),
                           mix(a->d, b.d, f), mix(a->tx, b.tx, f), mix(a->ty, b.ty, f)};
  }
  // Color is the one alternative left after the four checks above.
  return std::get<Color>(from).interpolate(std::get<Color>(to), f);
}

}  // namespace

// Each matching animation that has not ended overwrites the value, so the last one in the vector
// wins where several overlap. Before its begin f is 0 and the start value shows. A zero duration
// is skipped from its begin onward and gives f = 0 before it, so there is never a division by
// zero. Example: begin 1, duration 0.5, t 1.25 gives f 0.5 before timing.
AnimatedValue Layer::presentedValue(AnimatedProperty property, double t,
                                    AnimatedValue model) const {
  AnimatedValue value = std::move(model);
  for (const PropertyAnimation& a : propertyAnimations_) {
    if (a.property != property) continue;
    if (t >= a.begin + a.duration) continue;  // over: the model value shows
    double f = t <= a.begin ? 0 : (t - a.begin) / a.duration;
    value = interpolateValue(a.from, a.to, applyTiming(a.timing, f));
  }
  return value;
}

// Elapsed time counts from each entry's stored start. Entries are visited in key order and each
// non-NaN value overwrites the last, so the greatest key among the active animations wins.
double Layer::keyedValue(const std::string& keyPath, double t) const {
  double result = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [key, k] : animations_) {
    if (k.animation->keyPath != keyPath) continue;
    double v = k.animation->valueAt(t - k.start);
    if (!std::isnan(v)) result = v;
  }
  return result;
}

Layer::Presentation Layer::presentation(double t) const {
  Presentation p;
  p.position = std::get<Point>(presentedValue(AnimatedProperty::Position, t, position_));
  p.bounds = std::get<Rect>(presentedValue(AnimatedProperty::Bounds, t, bounds_));
  p.transform =
      std::get<AffineTransform>(presentedValue(AnimatedProperty::Transform, t, transform_));
  p.opacity = std::get<double>(presentedValue(AnimatedProperty::Opacity, t, opacity_));
  p.backgroundColor =
      std::get<Color>(presentedValue(AnimatedProperty::BackgroundColor, t, backgroundColor_));
  // Without keyed animations the property-animated values are final.
  if (animations_.empty()) return p;

  double opacity = keyedValue("opacity", t);
  if (!std::isnan(opacity)) p.opacity = opacity;
  // A plain scale fills only the axes that have no animation of their own: scale 2 with scale.x 3
  // gives sx 3 and sy 2.
  double scale = keyedValue("transform.scale", t);
  double sx = keyedValue("transform.scale.x", t);
  double sy = keyedValue("transform.scale.y", t);
  double rotation = keyedValue("transform.rotation.z", t);
  // The ".z" path takes precedence; plain "transform.rotation" is used only when ".z" gives NaN.
  if (std::isnan(rotation)) rotation = keyedValue("transform.rotation", t);
  if (!std::isnan(scale)) {
    sx = std::isnan(sx) ? scale : sx;
    sy = std::isnan(sy) ? scale : sy;
  }
  if (!std::isnan(sx) || !std::isnan(sy)) {
    // An axis that is not animated keeps a factor of 1. The scale is concatenated onto the
    // presented transform, and the rotation is then concatenated onto that result.
    p.transform = AffineTransform::makeScale(std::isnan(sx) ? 1 : sx, std::isnan(sy) ? 1 : sy)
                      .concat(p.transform);
  }
  if (!std::isnan(rotation))
    p.transform = AffineTransform::makeRotation(rotation).concat(p.transform);
  return p;
}

// The base layer draws nothing of its own; subclasses override this.
void Layer::drawInContext(GraphicsContext&, double) {}

}  // namespace kit
