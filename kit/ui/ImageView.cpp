#include "kit/ui/ImageView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/foundation/DelayedCall.h"
#include "kit/ui/GraphicsContext.h"

namespace kit {

Rect rectForContentMode(ContentMode mode, Size size, const Rect& b) {
  double w = size.width, h = size.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      if (w <= 0 || h <= 0) return b;
      double sx = b.width() / w, sy = b.height() / h;
      double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return {b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s};
    }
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
  return b;
}

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(ImagePtr image) : ImageView(Rect{}) {
  if (image) setFrame({0, 0, image->size().width, image->size().height});
  setImage(std::move(image));
}

std::shared_ptr<ImageView> ImageView::create(const Rect& frame) {
  return std::make_shared<ImageView>(frame);
}

void ImageView::setImage(ImagePtr image) {
  if (image == image_) return;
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
  scheduleNextFrame();
}

void ImageView::stopAnimating() {
  animating_ = false;
  nextFrame_.cancel();
}

void ImageView::scheduleNextFrame() {
  const auto& delays = image_->frameDelays();
  double delay = delays.empty() ? 0.1 : delays[frameIndex_ % delays.size()];
  // The call dies with the view (DelayedCall), so a raw this is safe.
  nextFrame_ = DelayedCall(delay, [this] {
    if (!animating_ || !image_) return;
    frameIndex_ = (frameIndex_ + 1) % std::max<size_t>(1, image_->images().size());
    setNeedsDisplay();
    scheduleNextFrame();
  });
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

void ImageView::draw(GraphicsContext& context, const Rect&) {
  if (!image_) return;
  const Image& shown = image_->isAnimated() ? *image_->images()[frameIndex_ % image_->images().size()] : *image_;
  Rect target = rectForContentMode(contentMode(), shown.size(), bounds());
  context.drawImage(shown, target, adjustment_);
}

void ImageView::dumpProperties(Json& entry) const {
  entry["image"] = image_ ? image_->name() : std::string();
}

}  // namespace kit
