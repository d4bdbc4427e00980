#pragma once
// A layer that draws a path: fill and stroke colours, line width, cap and dash pattern, and the
// stroked part between strokeStart and strokeEnd (fractions of the path's length). Keyed
// animations of "strokeStart" / "strokeEnd" move those ends when drawn.

#include <memory>
#include <vector>

#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Layer.h"
#include "kit/ui/Path.h"

namespace kit {

class ShapeLayer : public Layer {
 public:
  static std::shared_ptr<ShapeLayer> create();

  const Path& path() const { return path_; }
  void setPath(Path path) {
    path_ = std::move(path);
    setNeedsDisplay();
  }
  // Black by default; clear draws no fill.
  Color fillColor() const { return fillColor_; }
  void setFillColor(Color c) { set(fillColor_, c); }
  // Clear by default (no stroke).
  Color strokeColor() const { return strokeColor_; }
  void setStrokeColor(Color c) { set(strokeColor_, c); }
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { set(lineWidth_, w); }
  LineCap lineCap() const { return lineCap_; }
  void setLineCap(LineCap cap) { set(lineCap_, cap); }
  const std::vector<double>& lineDashPattern() const { return dash_; }
  void setLineDashPattern(std::vector<double> pattern) {
    dash_ = std::move(pattern);
    setNeedsDisplay();
  }
  double lineDashPhase() const { return dashPhase_; }
  void setLineDashPhase(double phase) { set(dashPhase_, phase); }
  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double v) { set(strokeStart_, v); }
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double v) { set(strokeEnd_, v); }

  void drawInContext(GraphicsContext& context, double t) override;
  Rect contentExtent() const override;

 private:
  Path path_;
  Color fillColor_ = Color::black();
  Color strokeColor_ = Color::clear();
  double lineWidth_ = 1;
  LineCap lineCap_ = LineCap::Butt;
  std::vector<double> dash_;
  double dashPhase_ = 0;
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
};

using ShapeLayerPtr = std::shared_ptr<ShapeLayer>;

}  // namespace kit
