#pragma once
// The rectangle on screen everything else builds on: geometry (frame, bounds, center,
// transform), appearance, the subview tree, layout, custom drawing, coordinate conversion, hit
// testing, gesture recognisers and animation.
//
// Views are always held by shared_ptr (make them with std::make_shared or a class's create());
// a superview holds its subviews strongly and a subview its superview weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Values.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Layer.h"
#include "kit/ui/Responder.h"

namespace kit {

class GestureRecognizer;
class GraphicsContext;
class ViewController;
class Window;

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

// Which margins and sizes follow the superview when its size changes.
enum AutoresizingMask : unsigned {
  AutoresizingNone = 0,
  AutoresizingFlexibleLeftMargin = 1 << 0,
  AutoresizingFlexibleWidth = 1 << 1,
  AutoresizingFlexibleRightMargin = 1 << 2,
  AutoresizingFlexibleTopMargin = 1 << 3,
  AutoresizingFlexibleHeight = 1 << 4,
  AutoresizingFlexibleBottomMargin = 1 << 5,
};

enum AnimationOptions : unsigned {
  AnimationOptionNone = 0,
  AnimationOptionAllowUserInteraction = 1 << 1,
  AnimationOptionBeginFromCurrentState = 1 << 2,
  AnimationOptionCurveEaseInOut = 0,
  AnimationOptionCurveEaseIn = 1 << 16,
  AnimationOptionCurveEaseOut = 2 << 16,
  AnimationOptionCurveLinear = 3 << 16,
};

class View : public Responder, public std::enable_shared_from_this<View> {
 public:
  explicit View(const Rect& frame = {});
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  static std::shared_ptr<View> create(const Rect& frame = {});

  // The class name without namespaces ("View", "Label", "UserGuideView"), for dumps.
  std::string className() const;

  // --- Geometry ---
  // The frame in the superview's coordinates: the bounds moved to the center and transformed.
  Rect frame() const;
  virtual void setFrame(const Rect& frame);
  Rect bounds() const;
  virtual void setBounds(const Rect& bounds);
  Point center() const;
  void setCenter(Point center);
  const AffineTransform& transform() const;
  void setTransform(const AffineTransform& transform);

  // --- Appearance ---
  double alpha() const;
  void setAlpha(double alpha);
  bool isHidden() const;
  void setHidden(bool hidden);
  // Clear by default.
  Color backgroundColor() const;
  virtual void setBackgroundColor(Color color);
  bool clipsToBounds() const;
  void setClipsToBounds(bool clips);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  const std::shared_ptr<Layer>& layer() const { return layer_; }

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // This view when its tag matches, else the first match depth-first through the subviews.
  std::shared_ptr<View> viewWithTag(int tag);

  // --- Finding views (tests, the headless tour) ---
  // Which views a search visits: all of them, or only those not hidden (a hidden view's
  // subviews are passed over with it, as they are not drawn either).
  enum class Search { All, ShownOnly };
  // The first view that is a T and that `matches` accepts (any T when empty), visiting this
  // view first, then each subview's tree in order, back to front; null when none.
  template <class T = View>
  std::shared_ptr<T> findDescendant(const std::function<bool(const T&)>& matches = {},
                                    Search search = Search::All) {
    std::shared_ptr<T> found;
    visitTree(search, [&](const std::shared_ptr<View>& view) {
      auto typed = std::dynamic_pointer_cast<T>(view);
      if (!typed || (matches && !matches(*typed))) return false;
      found = std::move(typed);
      return true;
    });
    return found;
  }
  // Every such view, in the same order.
  template <class T = View>
  std::vector<std::shared_ptr<T>> findAll(const std::function<bool(const T&)>& matches = {},
                                          Search search = Search::All) {
    std::vector<std::shared_ptr<T>> found;
    visitTree(search, [&](const std::shared_ptr<View>& view) {
      auto typed = std::dynamic_pointer_cast<T>(view);
      if (typed && (!matches || matches(*typed))) found.push_back(std::move(typed));
      return false;
    });
    return found;
  }
  // Calls `visit` on this view and its tree in the finders' order until it answers true;
  // true when it did.
  bool visitTree(Search search, const std::function<bool(const std::shared_ptr<View>&)>& visit);

  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool resizes) { autoresizesSubviews_ = resizes; }

  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

  // --- The tree ---
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // The window at the root of the tree; null when the view is not in one.
  Window* window() const;
  // Adds `view` last (on top); a view with another superview is moved here.
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, size_t index);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  void exchangeSubviews(size_t index1, size_t index2);
  void removeFromSuperview();
  bool isDescendantOfView(const View* view) const;

  virtual void didAddSubview(View* subview);
  virtual void willRemoveSubview(View* subview);
  virtual void willMoveToSuperview(View* newSuperview);
  virtual void didMoveToSuperview();
  virtual void willMoveToWindow(Window* newWindow);
  virtual void didMoveToWindow();

  // --- Layout ---
  virtual void layoutSubviews();
  // Asks for layoutSubviews before the next drawing (a pass runs on the main loop's next turn).
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Runs layoutSubviews now on this view and its subviews when they need it.
  void layoutIfNeeded();
  // The size the view would like within `size`; the current size by default.
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();

  // --- Drawing ---
  // Custom drawing in bounds coordinates; `rect` is the area to draw (the bounds). The
  // context's time() is the media time of the frame being drawn. A view draws inside its
  // bounds: only they are repainted when it asks for display.
  virtual void draw(GraphicsContext& context, const Rect& rect);
  // Where draw() may draw, in bounds coordinates: the bounds, unless a subclass draws outside
  // them (a label's text taller than the label, a centred image larger than its view).
  virtual Rect drawingRect() const { return bounds(); }
  // Marks the view as needing display: the next frame repaints where it (with its subviews) was
  // shown and where it shows now. Every setter that changes a view's look calls it; a subclass
  // calls it when what its draw() shows changes.
  void setNeedsDisplay();
  // Marks only `rect` (bounds coordinates) as needing display (a video frame, a caret).
  void setNeedsDisplayInRect(const Rect& rect);
  // Increments at each setNeedsDisplay (lets a renderer cache what it drew).
  std::uint64_t displayGeneration() const { return displayGeneration_; }
  // For a view whose drawing follows the clock (a GIF, a spinner): the first media time after
  // `t` at which what it draws changes; infinity when it stays as it is (the default). Such a
  // view calls displayFollowsClock() when it starts; its window then repaints it at those times
  // while it can be seen.
  virtual double nextDisplayChange(double t) const;
  void displayFollowsClock();

  // --- Coordinates (a null view means the window) ---
  Point convertPointTo(Point point, const View* view) const;
  Point convertPointFrom(Point point, const View* view) const;
  Rect convertRectTo(const Rect& rect, const View* view) const;
  Rect convertRectFrom(const Rect& rect, const View* view) const;
  // This view's transform into its window's (or tree root's) coordinates.
  AffineTransform transformToRoot() const;

  // --- Hit testing ---
  // The deepest visible (alpha > 0.01), interactive descendant containing `point` (in this
  // view's coordinates), last subviews first; null when none, this view included. A view in the
  // middle of an animation without AnimationOptionAllowUserInteraction takes no touches.
  virtual std::shared_ptr<View> hitTest(Point point);
  virtual bool pointInside(Point point) const;

  // --- Gesture recognisers ---
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return gestureRecognizers_;
  }
  // Asked before a recogniser attached to this view begins; false makes it fail.
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer);

  // --- First responder ---
  virtual bool canBecomeFirstResponder() const { return false; }
  // Whether the on-screen keyboard shows while this view is first responder (text inputs).
  virtual bool usesKeyboard() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // Resigns the first responder when it is this view or inside it.
  bool endEditing(bool force);

  // --- Responder chain ---
  Responder* nextResponder() const override;
  // The controller whose root view this is (set by the controller).
  std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }

  // --- Animation ---
  // Runs `changes` now; animatable properties changed inside it keep their new model values and
  // are drawn moving from the old ones over `duration` seconds after `delay`. `completion` always
  // runs, once, on the main loop at the end (finished = false when the animations were removed
  // before their end).
  static void animate(double duration, const std::function<void()>& changes,
                      std::function<void(bool finished)> completion = {}, double delay = 0,
                      unsigned options = AnimationOptionNone);
  // Runs `changes` with no animation, even inside an animate block.
  static void performWithoutAnimation(const std::function<void()>& changes);
  // Whether an animate block is collecting changes right now.
  static bool isAnimating();
  // Records a change of `property` for drawing when inside an animate block (subclasses with
  // animatable properties call it before applying the new value).
  void recordAnimatedChange(AnimatedProperty property, AnimatedValue from, AnimatedValue to);

  // --- Dumps ---
  // Adds this view's own facts (text, image name...) to its entry in a view-tree dump.
  virtual void dumpProperties(Json& entry) const;

 protected:
  void setViewController(const std::weak_ptr<ViewController>& controller) {
    viewController_ = controller;
  }
  friend class ViewController;
  friend class Window;

  // Called when the bounds size changed: autoresizes subviews and asks for layout.
  virtual void boundsSizeDidChange(Size oldSize);

 private:
  void detachFromSuperview(bool notify);
  void attach(const std::shared_ptr<View>& view, size_t index);
  void notifyWindowChange(Window* oldWindow, Window* newWindow);
  void autoresizeSubviews(Size oldSize);
  void applyGeometry(Point center, Rect bounds);

  std::shared_ptr<Layer> layer_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  std::weak_ptr<ViewController> viewController_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  unsigned autoresizingMask_ = AutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  bool needsLayout_ = true;
  bool subviewNeedsLayout_ = false;  // some view below has needsLayout_
  int tag_ = 0;
  std::uint64_t displayGeneration_ = 0;
  // Kept by the window's damage: where the view and its subviews were last shown (window
  // coordinates), and the window each mark is queued in.
  friend class WindowDamage;
  friend class ScrollBlit;
  Rect shownExtent_;
  std::uint64_t damagePass_ = 0;
  const Window* dirtyIn_ = nullptr;
  const Window* animatingIn_ = nullptr;
  const Window* clockIn_ = nullptr;
  std::string accessibilityLabel_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace kit
