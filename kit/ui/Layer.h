#pragma once
// The drawing side of a view and free-standing sublayers (shape layers): geometry, opacity,
// corner radius and masking, border, shadow, a mask layer, sublayers and keyed animations.
//
// Every view owns one layer; the view's frame, alpha, hidden flag, transform and background colour
// live there, so `view->layer()->setCornerRadius(10)` and `view->setAlpha(0.5)` describe the same
// object. Geometry: `position` is where the anchor point of the bounds sits in the superlayer, and
// the frame is derived from position, bounds, anchor and transform.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/foundation/DelayedCall.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/LayerAnimation.h"

namespace kit {

class View;
class GraphicsContext;

// Properties that View::animate interpolates for drawing.
enum class AnimatedProperty { Position, Bounds, Opacity, Transform, BackgroundColor, TextColor };
using AnimatedValue = std::variant<double, Point, Rect, AffineTransform, Color>;

// One property change made inside View::animate: drawn from `from` to `to` between `begin` and
// `begin + duration` (media time).
struct PropertyAnimation {
  AnimatedProperty property;
  AnimatedValue from;
  AnimatedValue to;
  double begin = 0;
  double duration = 0;
  TimingFunction timing = TimingFunction::EaseInEaseOut;
  // The animate block it came from (its completion checks the group was not removed).
  std::uint64_t group = 0;
  // Touches reach the view while it moves only when the block allowed it.
  bool allowsUserInteraction = false;
};

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  static std::shared_ptr<Layer> create();
  Layer();
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // The view this layer belongs to (null for free-standing layers).
  View* view() const { return view_; }

  // --- Geometry (in the superlayer's coordinates) ---
  Rect frame() const;
  void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds) { set(bounds_, bounds); }
  Point position() const { return position_; }
  void setPosition(Point p) { set(position_, p); }
  // (0.5, 0.5) by default; changing it moves the frame, not the position.
  Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(Point p) { set(anchorPoint_, p); }
  const AffineTransform& transform() const { return transform_; }
  void setTransform(const AffineTransform& t) { set(transform_, t); }

  // --- Appearance ---
  double opacity() const { return opacity_; }
  void setOpacity(double o) { set(opacity_, o); }
  bool isHidden() const { return hidden_; }
  void setHidden(bool h) { set(hidden_, h); }
  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color c) { set(backgroundColor_, c); }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { set(cornerRadius_, r); }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m) { set(masksToBounds_, m); }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { set(borderWidth_, w); }
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color c) { set(borderColor_, c); }
  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(Color c) { set(shadowColor_, c); }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o) { set(shadowOpacity_, o); }
  // (0, -3) by default: the shadow falls 3 points up.
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s) { set(shadowOffset_, s); }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r) { set(shadowRadius_, r); }
  // Only the mask's alpha counts: what it leaves transparent is not drawn.
  const std::shared_ptr<Layer>& mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask) {
    mask_ = std::move(mask);
    setNeedsDisplay();
  }

  // --- Sublayers (drawn above the view's own content, below its subviews) ---
  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
  void removeFromSuperlayer();
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }

  // --- Keyed animations ---
  // Replaces any animation under `key`. A beginTime of 0 becomes the current media time.
  void addAnimation(std::shared_ptr<LayerAnimation> animation, const std::string& key);
  void removeAnimationForKey(const std::string& key);
  // Removes keyed animations and the view animations in flight.
  void removeAllAnimations();
  std::shared_ptr<LayerAnimation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;

  // --- View animations (recorded by View::animate) ---
  void addPropertyAnimation(PropertyAnimation animation);
  const std::vector<PropertyAnimation>& propertyAnimations() const { return propertyAnimations_; }
  // Drops property animations that have ended by media time `now`.
  void prunePropertyAnimations(double now);
  // Whether an animation that keeps touches away is running (or waiting out its delay) at `now`.
  bool blocksInteraction(double now) const;
  // The value of `property` drawn at media time `t`: the model value `model` unless an animation
  // of it is running (or waiting out its delay, when the start value shows).
  AnimatedValue presentedValue(AnimatedProperty property, double t, AnimatedValue model) const;
  // The combined effect of keyed animations on a scalar key path at `t` (NaN when none).
  double keyedValue(const std::string& keyPath, double t) const;

  // What is drawn at media time `t`.
  struct Presentation {
    Point position;
    Rect bounds;
    AffineTransform transform;
    double opacity = 1;
    Color backgroundColor;
  };
  Presentation presentation(double t) const;

  // Draws the layer's own content (a shape layer's path) in its bounds' coordinates.
  virtual void drawInContext(GraphicsContext& context, double t);
  // Where drawInContext may draw, in bounds coordinates (the bounds unless it draws outside).
  virtual Rect contentExtent() const { return bounds_; }

  // Marks the view this layer shows in (its own or the one its superlayers belong to) as needing
  // display; subclasses call it when what they draw changes.
  void setNeedsDisplay();
  // The view this layer or one of its superlayers belongs to.
  View* owningView() const;
  // When the last of the animations on this layer and its sublayers ends (media time; infinity
  // for one that repeats forever, minus infinity when there are none).
  double animationEndTime() const;

 protected:
  friend class View;
  View* view_ = nullptr;

  template <typename T>
  void set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    setNeedsDisplay();
  }

 private:
  Rect bounds_;
  Point position_;
  Point anchorPoint_{0.5, 0.5};
  AffineTransform transform_;
  double opacity_ = 1;
  bool hidden_ = false;
  Color backgroundColor_ = Color::clear();
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  Color shadowColor_ = Color::black();
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  std::shared_ptr<Layer> mask_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::weak_ptr<Layer> superlayer_;
  struct Keyed {
    std::shared_ptr<LayerAnimation> animation;
    double start;
  };
  std::map<std::string, Keyed> animations_;
  // Removes each finished keyed animation from the map at its end.
  std::map<std::string, DelayedCall> removals_;
  std::vector<PropertyAnimation> propertyAnimations_;
};

using LayerPtr = std::shared_ptr<Layer>;

}  // namespace kit
