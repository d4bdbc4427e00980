#include "cells/GlimWaitingView.h"

#include <algorithm>
#include <numbers>

#include "kit/ui/GraphicsContext.h"

namespace mirthly {

std::shared_ptr<GlimWaitingView> GlimWaitingView::create() {
  auto view = std::make_shared<GlimWaitingView>();
  view->setFrame({0, 0, kSize, kSize});
  view->setBackgroundColor(kit::Color::clear());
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
  const double radius = std::min(rect.size.width, rect.size.height) / 2 - 3;
  context.setLineWidth(3);
  context.setStrokeColor(kit::Color::fromWhite(1, 0.3));
  context.beginPath();
  context.addArc(center, radius, 0, 2 * std::numbers::pi, false);
  context.strokePath();
  if (progress_ <= 0) return;
  const double start = -std::numbers::pi / 2;
  context.setStrokeColor(kit::Color::white());
  context.beginPath();
  context.addArc(center, radius, start, start + 2 * std::numbers::pi * progress_, false);
  context.strokePath();
}

}  // namespace mirthly
