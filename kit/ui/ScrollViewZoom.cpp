// Zoom of a scroll view: the delegate's view for zooming is scaled about its top-left corner,
// which stays at the content's origin, and the content size follows the scaled size. A pinch keeps
// the content point under its centre under its centre.

#include <algorithm>

#include "kit/foundation/Weakly.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/ScrollView.h"

namespace kit {

namespace {

constexpr double kZoomAnimationSeconds = 0.3;

}  // namespace

std::shared_ptr<PinchGestureRecognizer> ScrollView::pinchGestureRecognizer() {
  installPanGestureRecognizer();
  return pinch_;
}

void ScrollView::setMinimumZoomScale(double scale) {
  // The negated comparison also rejects zero, negatives and NaN, which keep the previous scale.
  if (!(scale > 0)) return;
  minimumZoomScale_ = scale;
}

void ScrollView::setMaximumZoomScale(double scale) {
  if (!(scale > 0)) return;
  maximumZoomScale_ = scale;
}

double ScrollView::clampScale(double scale) const {
  const double low = minimumZoomScale_;
  // If the maximum is set below the minimum, the range collapses to the minimum, because
  // std::clamp needs low <= high.
  const double high = std::max(minimumZoomScale_, maximumZoomScale_);
  if (!(scale == scale)) return zoomScale_;  // NaN from a degenerate rectangle
  return std::clamp(scale, low, high);
}

std::shared_ptr<View> ScrollView::viewForZooming() {
  auto delegate = delegate_.lock();
  if (!delegate) return nullptr;
  auto view = delegate->viewForZoomingInScrollView(*this);
  // Only a subview can be zoomed: its frame is content.
  if (view && view->superview().get() != this) return nullptr;
  return view;
}

bool ScrollView::canZoom() {
  // Zooming needs a range wider than a single scale and a subview supplied by the delegate.
  return maximumZoomScale_ > minimumZoomScale_ && viewForZooming() != nullptr;
}

void ScrollView::applyZoom(double scale, Point offset) {
  const auto view = viewForZooming();
  if (!view) return;
  // Each scale is applied afresh to the bounds size, not multiplied onto the current scale.
  const Size unscaled = view->bounds().size;
  zoomScale_ = scale;
  view->setTransform(AffineTransform::makeScale(scale, scale));
  // With the centre at half the scaled size, the scaled view starts at the content origin. A
  // 200-point-wide view at scale 2 is centred at x = 200 and spans 0 to 400.
  view->setCenter({unscaled.width * scale / 2, unscaled.height * scale / 2});
  setContentSize({unscaled.width * scale, unscaled.height * scale});
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  // The offset is clamped only after the content size has changed, because the limits depend on
  // it. The upper limit is raised to the lower one when the content is smaller than the view.
  setContentOffset({std::clamp(offset.x, min.x, std::max(min.x, max.x)),
                    std::clamp(offset.y, min.y, std::max(min.y, max.y))});
  if (auto delegate = delegate_.lock()) delegate->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated) {
  const auto view = viewForZooming();
  if (!view) return;
  scale = clampScale(scale);
  // The middle of what is visible, in unscaled units, stays in the middle.
  const Size size = bounds().size;
  // With offset x 100, width 320 and scale 1, the middle is 260. At scale 2 the new offset x is
  // 520 - 160 = 360.
  const Point middle{(contentOffset().x + size.width / 2) / zoomScale_,
                     (contentOffset().y + size.height / 2) / zoomScale_};
  const Point offset{middle.x * scale - size.width / 2, middle.y * scale - size.height / 2};
  if (!animated) {
    applyZoom(scale, offset);
    return;
  }
  View::animate(
      kZoomAnimationSeconds, [&] { applyZoom(scale, offset); },
      weakly(this, [](ScrollView& self, bool) {
        if (auto delegate = self.delegate_.lock()) {
          delegate->scrollViewDidEndZooming(self, self.viewForZooming().get(), self.zoomScale_);
        }
      }));
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
  const auto view = viewForZooming();
  if (!view || rect.size.width <= 0 || rect.size.height <= 0) return;
  const Size size = bounds().size;
  // The smaller ratio fits the whole rectangle. A 100 × 50 rectangle in a 320 × 480 view gives
  // min(3.2, 9.6) = 3.2 before clamping.
  const double scale =
      clampScale(std::min(size.width / rect.size.width, size.height / rect.size.height));
  // The scaled middle of the rectangle is placed at the middle of the view.
  const Point offset{rect.midX() * scale - size.width / 2, rect.midY() * scale - size.height / 2};
  if (!animated) {
    applyZoom(scale, offset);
    return;
  }
  View::animate(
      kZoomAnimationSeconds, [&] { applyZoom(scale, offset); },
      weakly(this, [](ScrollView& self, bool) {
        if (auto delegate = self.delegate_.lock()) {
          delegate->scrollViewDidEndZooming(self, self.viewForZooming().get(), self.zoomScale_);
        }
      }));
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch) {
  const Point at = pinch.locationInView(this);  // content coordinates: the bounds origin counts
  // This is the pinch position relative to the visible area, which stays fixed on screen while the
  // offset changes.
  const Point inFrame{at.x - contentOffset().x, at.y - contentOffset().y};
  switch (pinch.state()) {
    case GestureRecognizerState::Began:
      zooming_ = true;
      pinchStartScale_ = zoomScale_;
      // The anchor is the content point under the pinch in unscaled units, and it stays fixed for
      // the whole gesture.
      pinchAnchor_ = {at.x / zoomScale_, at.y / zoomScale_};
      // Began goes on to apply the first scale, the same way a Changed state does.
      [[fallthrough]];
    case GestureRecognizerState::Changed: {
      // pinch.scale() is taken as the factor since Began, so it multiplies the scale the gesture
      // started at.
      const double scale = clampScale(pinchStartScale_ * pinch.scale());
      // The offset puts the rescaled anchor back under the pinch. Anchor x 100 at scale 2, with
      // the pinch 50 points from the left edge, gives offset x 150.
      applyZoom(scale, {pinchAnchor_.x * scale - inFrame.x, pinchAnchor_.y * scale - inFrame.y});
      return;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
      // An end or failure with no Began before it reports nothing to the delegate.
      if (!zooming_) return;
      zooming_ = false;
      if (auto delegate = delegate_.lock()) {
        delegate->scrollViewDidEndZooming(*this, viewForZooming().get(), zoomScale_);
      }
      return;
    case GestureRecognizerState::Possible:
      return;
  }
}

}  // namespace kit
