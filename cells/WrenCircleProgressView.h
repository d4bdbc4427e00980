#pragma once
// Progress drawn as a circle by two shape layers: a back circle drawn whole, and a fore arc that
// starts at twelve o'clock and runs clockwise over the fraction given as the value. No drawing
// of its own: everything is layer geometry and colour, restyled by its users through
// backCircle() and foreCircle().
//
// `circlesSize` packs both circles' sizes into a rectangle: x = back radius, y = back line width,
// width = fore radius, height = fore line width. A circle of radius s and line width l is stroked
// along radius s - l/2, so its outer edge lies s from the centre; l = s fills the disc (a pie).
// The layers are not clipped: a radius above half the view's size reaches beyond its edges.

#include <memory>

#include "kit/ui/ShapeLayer.h"
#include "kit/ui/View.h"

namespace mirthly {

class WrenCircleProgressView : public kit::View {
 public:
  // viewWithFrame:circlesSize:
  static std::shared_ptr<WrenCircleProgressView> viewWithFrame(const kit::Rect& frame,
                                                               const kit::Rect& circlesSize);
  // initWithFrame:circlesSize: (black at 0.8 behind a whole back circle and a fore arc at 0.8).
  WrenCircleProgressView(const kit::Rect& frame, const kit::Rect& circlesSize);

  double progressValue() const { return progressValue_; }
  // Moves the fore arc's end to `value`, passed on unchanged (the drawing bounds it).
  void setProgressValue(double value);

  const std::shared_ptr<kit::ShapeLayer>& backCircle() const { return backCircle_; }
  void setBackCircle(std::shared_ptr<kit::ShapeLayer> layer) { backCircle_ = std::move(layer); }
  const std::shared_ptr<kit::ShapeLayer>& foreCircle() const { return foreCircle_; }
  void setForeCircle(std::shared_ptr<kit::ShapeLayer> layer) { foreCircle_ = std::move(layer); }
  const kit::Rect& circlesSize() const { return circlesSize_; }
  void setCirclesSize(const kit::Rect& sizes) { circlesSize_ = sizes; }

  // A layer 2s square centred on the view, stroked along a whole circle of radius s - l/2, with
  // a clear fill and a round line cap.
  std::shared_ptr<kit::ShapeLayer> createShapeLayerWithSize(double size, double lineWidth,
                                                            kit::Color color) const;

 private:
  void initView();
  void addBackCircleWithSize(double size, double lineWidth);
  void addForeCircleWidthSize(double size, double lineWidth);

  double progressValue_ = 0;
  std::shared_ptr<kit::ShapeLayer> backCircle_;
  std::shared_ptr<kit::ShapeLayer> foreCircle_;
  kit::Rect circlesSize_;
};

}  // namespace mirthly
