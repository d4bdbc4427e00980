/*
 * Draws twelve spokes around the centre. The darkest spoke moves one step every twelfth of a
 * second, counted from startTime_. startAnimating shows the view and has its display follow the
 * clock, and nextDisplayChange tells when the next step falls. stopAnimating redraws the view at
 * rest and hides it if hidesWhenStopped is set.
 */
#include "kit/ui/ActivityIndicatorView.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "kit/ui/GraphicsContext.h"

namespace kit {

// The view starts hidden and not taking touches; it becomes visible only through startAnimating or
// setHidesWhenStopped(false).
ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(style == ActivityIndicatorStyle::WhiteLarge ? Rect{0, 0, 37, 37} : Rect{0, 0, 20, 20}),
      style_(style) {
  setUserInteractionEnabled(false);
  setHidden(true);
}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(ActivityIndicatorStyle style) {
  return std::make_shared<ActivityIndicatorView>(style);
}

void ActivityIndicatorView::startAnimating() {
  // A repeated start keeps the old startTime_, so the spokes do not jump.
  if (animating_) return;
  animating_ = true;
  startTime_ = currentMediaTime();
  setHidden(false);
  setNeedsDisplay();
  displayFollowsClock();
}

double ActivityIndicatorView::nextDisplayChange(double t) const {
  // Example: with start 0 and t = 0.1, floor(1.2) = 1, so the next change is at 2/12 ≈ 0.167 s.
  if (!animating_) return std::numeric_limits<double>::infinity();
  // The next of its twelve steps a second.
  return startTime_ + (std::floor((t - startTime_) * 12) + 1) / 12;
}

void ActivityIndicatorView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While animating, the view stays shown; the new setting takes effect at the next stop.
  if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::draw(GraphicsContext& context, const Rect&) {
  Rect b = bounds();
  double r = std::min(b.width(), b.height()) / 2;
  Point c = b.center();
  Color color = style_ == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white();
  // One turn a second in twelve steps; the leading spoke is the darkest.
  int lead = animating_ ? static_cast<int>(std::floor((context.time() - startTime_) * 12)) % 12 : 0;
  context.saveState();
  context.setLineCap(LineCap::Round);
  context.setLineWidth(r * 0.18);
  for (int i = 0; i < 12; ++i) {
    // Spoke 3 points along +x and spoke 0 points along -y; each step turns by 30°.
    double angle = (i - 3) * M_PI / 6;
    // Adding 12 keeps the negative remainders of C++ in 0..11. Example: lead 2 and i 5 give age 9,
    // so the alpha is 1 - 0.63 = 0.37.
    int age = ((lead - i) % 12 + 12) % 12;
    context.setStrokeColor(color.withAlpha(1.0 - age * 0.07));
    context.beginPath();
    context.moveTo({c.x + std::cos(angle) * r * 0.5, c.y + std::sin(angle) * r * 0.5});
    context.addLineTo({c.x + std::cos(angle) * r * 0.9, c.y + std::sin(angle) * r * 0.9});
    context.strokePath();
  }
  context.restoreState();
}

void ActivityIndicatorView::dumpProperties(Json& entry) const { entry["animating"] = animating_; }

}  // namespace kit
