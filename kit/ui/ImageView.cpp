/*
 * Places an image inside a view's bounds according to its content mode and plays animated images
 * against the media clock. setImage resets to frame 0 and starts animating any animated image.
 * While animating, the shown frame is derived from start_ and the clock rather than stored, and
 * stopAnimating freezes it into frameIndex_. startAnimating back-dates start_ by the delays of the
 * frames already shown, so play resumes at the frozen frame. nextDisplayChange reports when the
 * current frame ends, and draw picks the frame for the context's time and draws it with the view's
 * adjustment.
 */
#include "kit/ui/ImageView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "kit/ui/GraphicsContext.h"

namespace kit {

// For image 200x100 in bounds 100x100, sx is 0.5 and sy is 1. Fit uses 0.5 and gives 100x50 at (0,
// 25), while fill uses 1 and gives 200x100 at (-50, 0).
Rect rectForContentMode(ContentMode mode, Size size, const Rect& b) {
  double w = size.width, h = size.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // Content with no area cannot be scaled, so it gets the whole bounds.
      if (w <= 0 || h <= 0) return b;
      double sx = b.width() / w, sy = b.height() / h;
      double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return {b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s};
    }
    // The remaining modes keep the content's size and only position it, so larger content extends
    // past the bounds.
    case ContentMode::Center:
      return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    case ContentMode::Top:
      return {b.midX() - w / 2, b.y(), w, h};
    case ContentMode::Bottom:
      return {b.midX() - w / 2, b.maxY() - h, w, h};
    case ContentMode::Left:
      return {b.x(), b.midY() - h / 2, w, h};
    case ContentMode::Right:
      return {b.maxX() - w, b.midY() - h / 2, w, h};
    case ContentMode::TopLeft:
      return {b.x(), b.y(), w, h};
    case ContentMode::TopRight:
      return {b.maxX() - w, b.y(), w, h};
    case ContentMode::BottomLeft:
      return {b.x(), b.maxY() - h, w, h};
    case ContentMode::BottomRight:
      return {b.maxX() - w, b.maxY() - h, w, h};
  }
  // Reached only for a value outside the enum.
  return b;
}

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(ImagePtr image) : ImageView(Rect{}) {
  // The frame is set from the image's point size at the origin before the image is assigned.
  if (image) setFrame({0, 0, image->size().width, image->size().height});
  setImage(std::move(image));
}

std::shared_ptr<ImageView> ImageView::create(const Rect& frame) {
  return std::make_shared<ImageView>(frame);
}

void ImageView::setImage(ImagePtr image) {
  // Setting the same pointer again does nothing, so a running animation is not restarted.
  if (image == image_) return;
  // Stopping clears animating_, so the startAnimating call below is not cut short by its guard and
  // re-bases start_ for the new image.
  stopAnimating();
  image_ = std::move(image);
  frameIndex_ = 0;
  setNeedsDisplay();
  if (image_ && image_->isAnimated()) startAnimating();
}

void ImageView::setImageAdjustment(ImageAdjustment adjustment) {
  if (adjustment == adjustment_) return;
  adjustment_ = adjustment;
  setNeedsDisplay();
}

void ImageView::startAnimating() {
  if (animating_ || !image_ || !image_->isAnimated()) return;
  animating_ = true;
  // Playing on from the frame it stopped at.
  double shown = 0;
  const auto& delays = image_->frameDelays();
  // Stopped at frame 2 with delays {0.1, 0.2, 0.3}: shown is 0.3, so start_ = now - 0.3 and the
  // clock lands at the start of frame 2.
  for (size_t i = 0; i < frameIndex_ && i < delays.size(); ++i) shown += delays[i];
  start_ = currentMediaTime() - shown;
  setNeedsDisplay();
  displayFollowsClock();
}

void ImageView::stopAnimating() {
  if (!animating_) return;
  // The frame is captured before animating_ is cleared, because frameIndexAt consults the clock
  // only while animating.
  frameIndex_ = frameIndexAt(currentMediaTime());
  animating_ = false;
}

size_t ImageView::frameIndexAt(double t) const {
  if (!animating_ || !image_ || !image_->isAnimated()) return frameIndex_;
  return image_->frameIndexAt(t - start_);
}

size_t ImageView::currentFrameIndex() const { return frameIndexAt(currentMediaTime()); }

double ImageView::nextDisplayChange(double t) const {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (!animating_ || !image_ || !image_->isAnimated()) return kInfinity;
  const auto& delays = image_->frameDelays();
  double total = 0;
  for (double d : delays) total += d;
  // With a single frame or no total time, the shown frame never changes, so no repaint is ever
  // due.
  if (delays.size() < 2 || total <= 0) return kInfinity;
  // The end of the frame the clock is in.
  const double elapsed = t - start_;
  // With delays {0.1, 0.2}, start_ 10 and t 10.45, the loop time is 0.15 and loopStart is 10.3.
  // The first end, 10.4, is not after t, so the result is 10.6. Clamping elapsed at 0 makes
  // loopStart equal t before start_.
  const double loopStart = t - std::fmod(std::max(0.0, elapsed), total);
  double end = loopStart;
  for (double d : delays) {
    end += d;
    if (end > t) return end;
  }
  // A fallback for when rounding leaves no frame end after t.
  return loopStart + total;
}

// The proposed size is ignored; the natural size is the image's size in points.
Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

Rect ImageView::drawingRect() const {
  // Under modes such as Center the content can spill past the bounds, so the union covers it
  // unless the view clips.
  if (!image_ || clipsToBounds()) return bounds();
  return bounds().unionWith(rectForContentMode(contentMode(), image_->size(), bounds()));
}

void ImageView::draw(GraphicsContext& context, const Rect&) {
  if (!image_) return;
  // The frame is chosen for the context's time, the media time of the frame being drawn, and the
  // modulo keeps the index inside the frame list.
  const Image& shown =
      image_->isAnimated()
          ? *image_->images()[frameIndexAt(context.time()) % image_->images().size()]
          : *image_;
  Rect target = rectForContentMode(contentMode(), shown.size(), bounds());
  context.drawImage(shown, target, adjustment_);
}

void ImageView::dumpProperties(Json& entry) const {
  // The name of the image's asset, or empty when there is no image.
  entry["image"] = image_ ? image_->name() : std::string();
}

}  // namespace kit
