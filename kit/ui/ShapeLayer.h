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
  void setPath(Path path) { path_ = std::move(path); }
  // Black by default; clear draws no fill.
  Color fillColor() const { return fillColor_; }
  void setFillColor(Color c) { fillColor_ = c; }
  // Clear by default (no stroke).
  Color strokeColor() const { return strokeColor_; }
  void setStrokeColor(Color c) { strokeColor_ = c; }
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }
  LineCap lineCap() const { return lineCap_; }
  void setLineCap(LineCap cap) { lineCap_ = cap; }
  const std::vector<double>& lineDashPattern() const { return dash_; }
  void setLineDashPattern(std::vector<double> pattern) { dash_ = std::move(pattern); }
  double lineDashPhase() const { return dashPhase_; }
  void setLineDashPhase(double phase) { dashPhase_ = phase; }
  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double v) { strokeStart_ = v; }
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double v) { strokeEnd_ = v; }

  void drawInContext(GraphicsContext& context, double t) override;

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
