/*
 * Builds the circle progress view: the constructor stores the packed sizes, then initView dims the
 * backdrop and adds the back circle before the fore arc, so the arc is drawn on top. Both circles
 * come from createShapeLayerWithSize, and afterwards only the fore arc's stroke end moves, through
 * setProgressValue.
 */
#include "cells/WrenCircleProgressView.h"

#include <numbers>

namespace mirthly {

std::shared_ptr<WrenCircleProgressView> WrenCircleProgressView::viewWithFrame(
    const kit::Rect& frame, const kit::Rect& circlesSize) {
  return std::make_shared<WrenCircleProgressView>(frame, circlesSize);
}

WrenCircleProgressView::WrenCircleProgressView(const kit::Rect& frame, const kit::Rect& circlesSize)
    : kit::View(frame) {
  setCirclesSize(circlesSize);
  // setCirclesSize must come first, since initView reads circlesSize_ to size both layers.
  initView();
}

void WrenCircleProgressView::initView() {
  setBackgroundColor(kit::Color::black().withAlpha(0.8));
  addBackCircleWithSize(circlesSize_.origin.x, circlesSize_.origin.y);
  addForeCircleWidthSize(circlesSize_.size.width, circlesSize_.size.height);
}

std::shared_ptr<kit::ShapeLayer> WrenCircleProgressView::createShapeLayerWithSize(
    double size, double lineWidth, kit::Color color) const {
  const kit::Rect b = bounds();
  auto layer = kit::ShapeLayer::create();
  // The frame is centred on the bounds as they are at this call: bounds 100 × 100 and size 30 give
  // {20, 20, 60, 60}, and a line width of 6 strokes along radius 27.
  layer->setFrame({b.size.width / 2 - size, b.size.height / 2 - size, 2 * size, 2 * size});
  layer->setPath(kit::Path::arc({size, size}, size - lineWidth / 2, 0, 2 * std::numbers::pi, true));
  layer->setFillColor(kit::Color::clear());
  layer->setBackgroundColor(kit::Color::clear());
  layer->setStrokeColor(color);
  layer->setLineWidth(lineWidth);
  layer->setLineCap(kit::LineCap::Round);
  return layer;
}

void WrenCircleProgressView::addBackCircleWithSize(double size, double lineWidth) {
  // The white passed here is replaced two lines below by a translucent grey, and the stroke runs 0
  // to 1 so the whole circle shows.
  backCircle_ = createShapeLayerWithSize(size, lineWidth, kit::Color::white());
  backCircle_->setStrokeStart(0);
  backCircle_->setStrokeEnd(1);
  backCircle_->setStrokeColor(kit::Color::fromRGB(80, 80, 80, 0.3));
  layer()->addSublayer(backCircle_);
}

void WrenCircleProgressView::addForeCircleWidthSize(double size, double lineWidth) {
  foreCircle_ = createShapeLayerWithSize(size, lineWidth, kit::Color::white());
  // From twelve o'clock round to twelve o'clock, so the stroke end is the fraction done.
  foreCircle_->setPath(kit::Path::arc({size, size}, size - lineWidth / 2, -std::numbers::pi / 2,
                                      3 * std::numbers::pi / 2, true));
  foreCircle_->setStrokeStart(0);
  // The arc shows 0.8 of the circle until the first setProgressValue.
  foreCircle_->setStrokeEnd(0.8);
  foreCircle_->setStrokeColor(kit::Color::white());
  layer()->addSublayer(foreCircle_);
}

void WrenCircleProgressView::setProgressValue(double value) {
  progressValue_ = value;
  // The value is stored even when the fore layer has been cleared through setForeCircle.
  if (foreCircle_) foreCircle_->setStrokeEnd(value);
}

}  // namespace mirthly
