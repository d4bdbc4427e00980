#pragma once
// A drawing context over cairo with the calls custom drawing uses: colours, line style, path
// building, fill and stroke, images. Coordinates are in points, y down.
//
// ImageContext makes an offscreen bitmap context and turns what was drawn into an Image.

#include <memory>
#include <vector>

#include <cairo.h>

#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Image.h"
#include "kit/ui/Path.h"

namespace kit {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class PathDrawingMode { Fill, EvenOddFill, Stroke, FillStroke };
// How a control shows an image of a state it has no own image for: a disabled control's image
// dimmed (half opacity), a pressed one's darkened (a third black over its opaque parts).
enum class ImageAdjustment { None, Dimmed, Darkened };

class GraphicsContext {
 public:
  // Draws into `cr` (not owned). `time` is the media time of the frame being drawn.
  explicit GraphicsContext(cairo_t* cr, double time = 0);
  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  cairo_t* cairo() const { return cr_; }
  double time() const { return time_; }

  void saveState();
  void restoreState();
  void translate(double x, double y);
  void scale(double sx, double sy);
  void rotate(double radians);
  void concat(const AffineTransform& t);
  void clipToRect(const Rect& r);

  void setFillColor(Color c);
  void setStrokeColor(Color c);
  void setLineWidth(double width);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  void setLineDash(double phase, const std::vector<double>& lengths);
  void setAlpha(double alpha);

  void beginPath();
  void moveTo(Point p);
  void addLineTo(Point p);
  void addCurveTo(Point end, Point control1, Point control2);
  // `clockwise` as seen on screen (see Path).
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(const Rect& r);
  void addEllipseInRect(const Rect& r);
  void addPath(const Path& path);
  void closePath();

  // Each of these consumes the current path.
  void fillPath();
  void eoFillPath();
  void strokePath();
  void drawPath(PathDrawingMode mode);

  void fillRect(const Rect& r);
  void strokeRect(const Rect& r);
  void clearRect(const Rect& r);
  void fillEllipseInRect(const Rect& r);
  void strokeEllipseInRect(const Rect& r);

  // Draws `image` stretched into `rect` (the current frame of an animated image at time()).
  void drawImage(const Image& image, const Rect& rect,
                 ImageAdjustment adjustment = ImageAdjustment::None);

 private:
  void applyColor(Color c);
  cairo_t* cr_;
  double time_;
  double alpha_ = 1;
  Color fill_ = Color::black();
  Color stroke_ = Color::black();
  struct Saved {
    Color fill, stroke;
    double alpha;
  };
  std::vector<Saved> stack_;
};

// The context custom drawing is running in: set while a view draws and while an ImageContext is
// alive; null otherwise.
GraphicsContext* currentGraphicsContext();

// An offscreen bitmap `size` points large at `scale` pixels per point (0 means the main screen's
// scale). Becomes the current context while it lives.
class ImageContext {
 public:
  explicit ImageContext(Size size, bool opaque = false, double scale = 1);
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  GraphicsContext& context() { return *context_; }
  // What has been drawn so far, as an image; null when the size was empty.
  ImagePtr image() const;

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  double scale_;
  std::unique_ptr<GraphicsContext> context_;
  GraphicsContext* previous_;
};

// Makes `context` current for its lifetime (renderers use it around View::draw).
class CurrentContextScope {
 public:
  explicit CurrentContextScope(GraphicsContext* context);
  ~CurrentContextScope();
  CurrentContextScope(const CurrentContextScope&) = delete;
  CurrentContextScope& operator=(const CurrentContextScope&) = delete;

 private:
  GraphicsContext* previous_;
};

}  // namespace kit
