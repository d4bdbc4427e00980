#include "cells/GlimWaitingView.h"

#include <algorithm>
#include <numbers>

#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Layer.h"

namespace mirthly {

std::shared_ptr<GlimWaitingView> GlimWaitingView::create() {
  auto view = std::make_shared<GlimWaitingView>();
  view->setFrame({0, 0, kSize, kSize});
  view->setBackgroundColor(kit::Color::fromWhite(0, 0.7));
  view->layer()->setCornerRadius(5);
  view->setClipsToBounds(true);
  return view;
}

void GlimWaitingView::setProgress(double progress) {
  if (!(progress == progress)) return;  // NaN from a download of unknown length
  progress_ = std::clamp(progress, 0.0, 1.0);
  setNeedsDisplay();
  if (progress_ >= 1) removeFromSuperview();
}

void GlimWaitingView::draw(kit::GraphicsContext& context, const kit::Rect& rect) {
  const kit::Point center = rect.center();
  const double radius = std::min(rect.size.width, rect.size.height) / 2 - 10;
  const double start = -std::numbers::pi / 2;
  context.setStrokeColor(kit::Color::white());
  context.setLineWidth(15);
  context.setLineCap(kit::LineCap::Round);
  context.beginPath();
  // Grows clockwise from twelve o'clock with the bytes; the small overshoot draws a dot at the
  // top before any byte has come. (Going the other way round from the same angles would draw
  // the rest of the circle, a ring that empties as the picture arrives.)
  context.addArc(center, radius, start, start + 2 * std::numbers::pi * progress_ + 0.05, true);
  context.strokePath();
}

}  // namespace mirthly
