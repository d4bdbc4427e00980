#pragma once
// A view whose content is larger than itself and moves under a finger: the content offset is the
// bounds origin. A drag moves the offset one to one inside the scrollable range and at half rate
// beyond it (rubber band); on release the content decelerates (velocity × 0.998 per millisecond),
// snaps to a page when paging is on, and springs back into range. All motion runs on the main
// run loop's clock, so a test on the manual clock sees exactly the same frames every time, and
// steps on the display's beat (kit::FrameClock): at each frame of a window that draws them.
//
// Delegate calls come in this order: will begin dragging, did scroll (on every change of the
// offset, whoever made it), will end dragging, did end dragging (will decelerate), will begin
// decelerating, did end decelerating (only after a user's release that moved on), did end scrolling
// animation (only after an animated setContentOffset).

#include <map>
#include <memory>

#include "kit/ui/FrameClock.h"
#include "kit/ui/ScrollViewObservation.h"
#include "kit/ui/View.h"

namespace kit {

class ScrollView;
class PanGestureRecognizer;
class PinchGestureRecognizer;

// Every operation is optional.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
  // `velocity` in points per millisecond.
  virtual void scrollViewWillEndDragging(ScrollView& /*scrollView*/, Point /*velocity*/) {}
  virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
  // The subview that zooms (none: the scroll view does not zoom).
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView& /*scrollView*/) {
    return nullptr;
  }
  // On every change of the zoom scale, whoever made it.
  virtual void scrollViewDidZoom(ScrollView& /*scrollView*/) {}
  // After a pinch lifts or an animated zoom lands.
  virtual void scrollViewDidEndZooming(ScrollView& /*scrollView*/, View* /*view*/,
                                       double /*scale*/) {}
};

class ScrollView : public View {
 public:
  explicit ScrollView(const Rect& frame = {});
  ~ScrollView() override;

  static std::shared_ptr<ScrollView> create(const Rect& frame = {});

  // --- Offset, size, insets ---
  Point contentOffset() const { return bounds().origin; }
  // Sets the offset at once, even outside the scrollable range.
  void setContentOffset(Point offset);
  // Animated: moves there over 0.3 s (did scroll on each frame), then did end scrolling animation.
  void setContentOffset(Point offset, bool animated);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  EdgeInsets contentInset() const { return contentInset_; }
  // An offset left outside the new range by an inset change moves back into it (at once; drawn
  // animated when the change is made inside View::animate), unless a finger or a deceleration
  // is moving the content.
  void setContentInset(const EdgeInsets& insets);
  // The offsets the content may rest at: from (-left, -top) to the far edge plus the insets.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // Scrolls the least needed so that `rect` (content coordinates) is visible.
  void scrollRectToVisible(const Rect& rect, bool animated);

  // --- Behaviour flags ---
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool value) { alwaysBounceVertical_ = value; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool value) { alwaysBounceHorizontal_ = value; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalScrollIndicator_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVerticalScrollIndicator_ = shows; }
  // Whether a tap on the status bar may bring this view to its top (a flag for the window).
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool value) { scrollsToTop_ = value; }
  // Velocity factor per millisecond while decelerating (0.998 normal).
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }

  // --- State ---
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  // Whether an animated setContentOffset is running.
  bool isScrollAnimating() const { return motion_ == Motion::Animation; }

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The recogniser that drags the content (made on first use or when the view joins a tree).
  std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();

  // --- Zoom ---
  // The delegate's view for zooming is scaled by a transform and pinned to the content's top
  // left; the content size is its size times the scale. Zoom happens only with such a view and
  // a maximum above the minimum; scales are kept within the two (a pinch does not overshoot).
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale);
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale);
  double zoomScale() const { return zoomScale_; }
  // Keeps the middle of what is visible in the middle; animated over 0.3 s.
  void setZoomScale(double scale, bool animated = false);
  // Zooms so that `rect` (in the zooming view's own coordinates) fills the bounds as far as the
  // limits allow, centred.
  void zoomToRect(const Rect& rect, bool animated);
  bool isZooming() const { return zooming_; }
  // The two-finger recogniser that zooms (made with the pan recogniser).
  std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer();

  // --- Observation (key-value style) ---
  [[nodiscard]] ScrollViewObservation observeContentOffset(ScrollViewObserverList::Handler handler);
  [[nodiscard]] ScrollViewObservation observeContentSize(ScrollViewObserverList::Handler handler);

  // Helpers kept with the scroll view and destroyed with it, by a key their owner chooses (a
  // refresh engine, a row-height cache).
  std::shared_ptr<void> attachment(const void* key) const;
  void setAttachment(const void* key, std::shared_ptr<void> value);

  void setBounds(const Rect& bounds) override;
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
  void willMoveToWindow(Window* newWindow) override;
  void didMoveToSuperview() override;

 protected:
  // Called after every change of the offset, before the delegate and the observers hear of it.
  virtual void contentOffsetDidChange() {}
  // The scale a pinch or a zoom call asks for, as it is taken: held within the minimum and
  // maximum zoom scales here (a NaN keeps the current one).
  virtual double clampScale(double scale) const;
  // Whether a finger may drag the content along x / y.
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;

 private:
  friend class ScrollViewDrag;
  enum class Motion { None, Deceleration, Animation };
  enum class AxisMode { Idle, Decay, Spring, Ease };
  struct Axis {
    AxisMode mode = AxisMode::Idle;
    double start = 0;
    double velocity = 0;
    double startTime = 0;
    double target = 0;
    double duration = 0;
    bool easeInOut = false;
    // A spring returns to the near edge of the range: the top/left one when true.
    bool towardMin = false;
  };

  void installPanGestureRecognizer();
  void handlePan(PanGestureRecognizer& pan);
  void handlePinch(PinchGestureRecognizer& pinch);
  std::shared_ptr<View> viewForZooming();
  bool canZoom();
  // Sets the scale and the offset at once (the offset is kept in range).
  void applyZoom(double scale, Point offset);
  void beginDrag();
  void moveDrag(PanGestureRecognizer& pan);
  void endDrag(Point velocity);
  void touchDown();
  void touchUpWithoutDrag();

  // Moves the bounds origin and tells the subclass, the delegate and the observers.
  void applyOffset(Point offset);
  // Adjusts a running drag or motion to an offset set from outside.
  void adoptProgrammaticOffset(Point offset);
  // Plans the motion after a release; true when anything will move.
  bool planRelease(Point velocity);
  void startMotion(Motion motion);
  void stopMotion();
  void finishMotion();
  void tick();
  double stepAxis(Axis& axis, double current, double min, double max, double now);
  void clampIntoRange();

  Size contentSize_;
  EdgeInsets contentInset_;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool pagingEnabled_ = false;
  bool scrollEnabled_ = true;
  bool showsHorizontalScrollIndicator_ = true;
  bool showsVerticalScrollIndicator_ = true;
  bool scrollsToTop_ = true;
  double decelerationRate_ = 0.998;

  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool caughtMoving_ = false;
  // The unconstrained offset the drag started from (before the rubber band).
  Point dragRawStart_;

  Motion motion_ = Motion::None;
  Axis axisX_;
  Axis axisY_;
  // Steps the motion on the display's beat (kit::FrameClock).
  std::unique_ptr<FrameClock::Motion> ticker_;
  unsigned motionGeneration_ = 0;

  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<PinchGestureRecognizer> pinch_;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  double zoomScale_ = 1;
  bool zooming_ = false;
  // The pinch's scale and the content point under its centre (in unscaled units) at its start.
  double pinchStartScale_ = 1;
  Point pinchAnchor_;
  std::shared_ptr<ScrollViewObserverList> offsetObservers_;
  std::shared_ptr<ScrollViewObserverList> sizeObservers_;
  std::map<const void*, std::shared_ptr<void>> attachments_;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace kit
