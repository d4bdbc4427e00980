/*
 * Draws a named bundle image scaled to cover the view and turns a touch that begins on the view
 * and ends inside its bounds into one onTap call. tracking_ carries the touch from began to ended
 * and is cleared by ended or cancelled.
 */
#include "kit/controls/AdCreativeView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/media/NamedImages.h"
#include "kit/ui/GraphicsContext.h"

namespace kit {

AdCreativeView::AdCreativeView(const Rect& frame, std::string imageName)
    : View(frame), imageName_(std::move(imageName)), image_(imageNamed(imageName_)) {
  setClipsToBounds(true);
  setBackgroundColor(Color::fromRGB(255, 241, 232));
  setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

std::shared_ptr<AdCreativeView> AdCreativeView::create(const Rect& frame, std::string imageName) {
  return std::make_shared<AdCreativeView>(frame, std::move(imageName));
}

void AdCreativeView::draw(GraphicsContext& context, const Rect&) {
  if (!image_) return;
  const Rect b = bounds();
  const Size s = image_->size();
  // A zero-sized image would divide by zero below, so nothing is drawn.
  if (s.width <= 0 || s.height <= 0) return;
  // Taking the larger ratio covers the whole view: bounds 320×100 and an image 640×400 give ratios
  // 0.5 and 0.25, so 0.5 and a 320×200 picture at y = −50, its overflow clipped.
  const double factor = std::max(b.width() / s.width, b.height() / s.height);
  const double w = s.width * factor;
  const double h = s.height * factor;
  context.drawImage(*image_, Rect((b.width() - w) / 2, (b.height() - h) / 2, w, h));
}

void AdCreativeView::dumpProperties(Json& entry) const {
  View::dumpProperties(entry);
  entry["image"] = imageName_;
}

void AdCreativeView::touchesBegan(const TouchSet&) { tracking_ = true; }

void AdCreativeView::touchesEnded(const TouchSet& touches) {
  // Only the first touch is tested, in this view's own coordinates; an empty set never counts as a
  // tap.
  const bool inside = !touches.empty() && bounds().contains(touches.front()->locationInView(this));
  const bool tapped = tracking_ && inside;
  // Cleared before the handler runs, so an ended touch can fire the tap at most once.
  tracking_ = false;
  if (tapped && onTap) {
    auto tap = onTap;  // the handler may replace onTap or remove this view
    tap();
  }
}

void AdCreativeView::touchesCancelled(const TouchSet&) { tracking_ = false; }

}  // namespace kit
