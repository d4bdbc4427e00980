#include "kit/ui/GraphicsContext.h"

#include <cmath>

#include "kit/ui/ScaledImageCache.h"
#include "kit/ui/Screen.h"

namespace kit {

namespace {
thread_local GraphicsContext* current = nullptr;
}

GraphicsContext* currentGraphicsContext() { return current; }

CurrentContextScope::CurrentContextScope(GraphicsContext* context) : previous_(current) {
  current = context;
}

CurrentContextScope::~CurrentContextScope() { current = previous_; }

GraphicsContext::GraphicsContext(cairo_t* cr, double time) : cr_(cr), time_(time) {
  cairo_set_line_width(cr_, 1);
}

GraphicsContext::~GraphicsContext() = default;

void GraphicsContext::saveState() {
  cairo_save(cr_);
  stack_.push_back({fill_, stroke_, alpha_});
}

void GraphicsContext::restoreState() {
  if (stack_.empty()) return;
  cairo_restore(cr_);
  fill_ = stack_.back().fill;
  stroke_ = stack_.back().stroke;
  alpha_ = stack_.back().alpha;
  stack_.pop_back();
}

void GraphicsContext::translate(double x, double y) { cairo_translate(cr_, x, y); }
void GraphicsContext::scale(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void GraphicsContext::rotate(double radians) { cairo_rotate(cr_, radians); }

void GraphicsContext::concat(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr_, &m);
}

void GraphicsContext::clipToRect(const Rect& r) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_clip(cr_);
}

void GraphicsContext::setFillColor(Color c) { fill_ = c; }
void GraphicsContext::setStrokeColor(Color c) { stroke_ = c; }
void GraphicsContext::setLineWidth(double width) { cairo_set_line_width(cr_, width); }

void GraphicsContext::setLineCap(LineCap cap) {
  cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                          : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_BUTT);
}

void GraphicsContext::setLineJoin(LineJoin join) {
  cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                           : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                     : CAIRO_LINE_JOIN_MITER);
}

void GraphicsContext::setLineDash(double phase, const std::vector<double>& lengths) {
  cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void GraphicsContext::setAlpha(double alpha) { alpha_ = alpha; }

void GraphicsContext::applyColor(Color c) {
  cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha * alpha_);
}

void GraphicsContext::beginPath() { cairo_new_path(cr_); }

void GraphicsContext::moveTo(Point p) { cairo_move_to(cr_, p.x, p.y); }

void GraphicsContext::addLineTo(Point p) {
  if (cairo_has_current_point(cr_)) {
    cairo_line_to(cr_, p.x, p.y);
  } else {
    cairo_move_to(cr_, p.x, p.y);
  }
}

void GraphicsContext::addCurveTo(Point end, Point c1, Point c2) {
  if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, c1.x, c1.y);
  cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void GraphicsContext::addArc(Point center, double radius, double start, double end,
                             bool clockwise) {
  Path p;
  p.addArc(center, radius, start, end, clockwise);
  p.addToCairo(cr_);
}

void GraphicsContext::addRect(const Rect& r) {
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
}

void GraphicsContext::addEllipseInRect(const Rect& r) { Path::ovalInRect(r).addToCairo(cr_); }

void GraphicsContext::addPath(const Path& path) { path.addToCairo(cr_); }

void GraphicsContext::closePath() {
  if (cairo_has_current_point(cr_)) cairo_close_path(cr_);
}

void GraphicsContext::fillPath() { drawPath(PathDrawingMode::Fill); }
void GraphicsContext::eoFillPath() { drawPath(PathDrawingMode::EvenOddFill); }
void GraphicsContext::strokePath() { drawPath(PathDrawingMode::Stroke); }

void GraphicsContext::drawPath(PathDrawingMode mode) {
  if (mode == PathDrawingMode::Fill || mode == PathDrawingMode::EvenOddFill ||
      mode == PathDrawingMode::FillStroke) {
    cairo_set_fill_rule(cr_, mode == PathDrawingMode::EvenOddFill ? CAIRO_FILL_RULE_EVEN_ODD
                                                                  : CAIRO_FILL_RULE_WINDING);
    applyColor(fill_);
    if (mode == PathDrawingMode::FillStroke) {
      cairo_fill_preserve(cr_);
    } else {
      cairo_fill(cr_);
    }
  }
  if (mode == PathDrawingMode::Stroke || mode == PathDrawingMode::FillStroke) {
    applyColor(stroke_);
    cairo_stroke(cr_);
  }
  cairo_new_path(cr_);
}

void GraphicsContext::fillRect(const Rect& r) {
  cairo_new_path(cr_);
  addRect(r);
  drawPath(PathDrawingMode::Fill);
}

void GraphicsContext::strokeRect(const Rect& r) {
  cairo_new_path(cr_);
  addRect(r);
  drawPath(PathDrawingMode::Stroke);
}

void GraphicsContext::clearRect(const Rect& r) {
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void GraphicsContext::fillEllipseInRect(const Rect& r) {
  cairo_new_path(cr_);
  addEllipseInRect(r);
  drawPath(PathDrawingMode::Fill);
}

void GraphicsContext::strokeEllipseInRect(const Rect& r) {
  cairo_new_path(cr_);
  addEllipseInRect(r);
  drawPath(PathDrawingMode::Stroke);
}

namespace {

// The pixels to draw `frame` into `rect` (user space of `cr`) one to one in device space, from
// the whole device pixel nearest the rectangle's corner, when the drawing is unrotated: the
// picture itself when it is drawn at its own size, else its copy scaled to the drawn size, kept
// in the shared cache so that later frames copy it instead of filtering the picture again. A
// frame of an animation drawn larger than its pixels is filtered each time instead, as the
// copies of all its frames would push every other picture out of the cache. The clip to `rect`
// trims a last partial row or column as it would the picture itself.
cairo_surface_t* devicePixels(cairo_t* cr, const Image& image, const Image& frame,
                              const Rect& rect) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return nullptr;
  const double w = rect.width() * m.xx;
  const double h = rect.height() * m.yy;
  if (std::fabs(w - frame.pixelWidth()) < 0.5 && std::fabs(h - frame.pixelHeight()) < 0.5)
    return cairo_surface_reference(frame.surface());
  if (image.isAnimated() && (w > frame.pixelWidth() || h > frame.pixelHeight())) return nullptr;
  return ScaledImageCache::shared().scaled(frame, w, h);
}

}  // namespace

void GraphicsContext::drawImage(const Image& image, const Rect& rect, ImageAdjustment adjustment) {
  const Image& frame = image.frameAt(time_);
  if (rect.isEmpty() || frame.pixelWidth() <= 0 || frame.pixelHeight() <= 0) return;
  cairo_save(cr_);
  cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(cr_);
  cairo_surface_t* scaled = devicePixels(cr_, image, frame, rect);
  if (scaled != nullptr) {
    // Drawn in device space, pixel for pixel.
    double x = rect.x(), y = rect.y();
    cairo_user_to_device(cr_, &x, &y);
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, scaled, std::round(x), std::round(y));
    cairo_surface_destroy(scaled);  // the pattern holds it
  } else {
    cairo_translate(cr_, rect.x(), rect.y());
    cairo_scale(cr_, rect.width() / frame.pixelWidth(), rect.height() / frame.pixelHeight());
    cairo_set_source_surface(cr_, frame.surface(), 0, 0);
    // Pad the edges so a stretched 1x1 image (a colour image as button background) fills evenly.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  }
  constexpr double kDimmedOpacity = 0.5;
  constexpr double kDarkening = 1.0 / 3.0;
  cairo_paint_with_alpha(cr_,
                         adjustment == ImageAdjustment::Dimmed ? alpha_ * kDimmedOpacity : alpha_);
  if (adjustment == ImageAdjustment::Darkened) {
    // Black through the image's own coverage: transparent parts stay transparent.
    cairo_pattern_t* mask = cairo_pattern_reference(cairo_get_source(cr_));
    cairo_set_source_rgba(cr_, 0, 0, 0, kDarkening * alpha_);
    cairo_mask(cr_, mask);
    cairo_pattern_destroy(mask);
  }
  cairo_restore(cr_);
}

ImageContext::ImageContext(Size size, bool opaque, double scale)
    : scale_(scale > 0 ? scale : Screen::main().scale()), previous_(current) {
  // Clamp before converting: a huge or NaN size must not overflow the int conversion.
  const auto pixels = [this](double points) {
    const double v = std::ceil(points * scale_);
    return (v >= 1 && v < 32768) ? static_cast<int>(v) : 0;
  };
  int w = pixels(size.width);
  int h = pixels(size.height);
  if (w > 0 && h > 0 && w < 32768 && h < 32768) {
    surface_ = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
  } else {
    // An empty context still accepts drawing calls; they go to a 1x1 scratch surface.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  }
  if (w <= 0 || h <= 0) scale_ = 0;
  cr_ = cairo_create(surface_);
  if (scale_ > 0) cairo_scale(cr_, scale_, scale_);
  context_ = std::make_unique<GraphicsContext>(cr_);
  current = context_.get();
}

ImageContext::~ImageContext() {
  current = previous_;
  context_.reset();
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

ImagePtr ImageContext::image() const {
  if (scale_ <= 0) return nullptr;
  cairo_surface_flush(surface_);
  // A copy: later drawing in this context must not change an image already taken.
  int w = cairo_image_surface_get_width(surface_);
  int h = cairo_image_surface_get_height(surface_);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  ImagePtr image = Image::fromSurface(copy, scale_);
  cairo_surface_destroy(copy);
  return image;
}

}  // namespace kit
