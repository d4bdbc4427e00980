/*
 * Records a path as a list of move, line, cubic, arc and close elements, offers shape helpers
 * built from these primitives, and replays the list into a cairo context on demand. Arcs are kept
 * as centre, radius and angles rather than turned into curves, and bounds() and addQuadCurveTo
 * handle them separately.
 */
#include "kit/ui/Path.h"

#include <algorithm>
#include <cmath>

namespace kit {

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::ovalInRect(const Rect& r) {
  Path p;
  p.addEllipseInRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, const CornerRadii& radii) {
  Path p;
  p.addRoundedRect(r, radii);
  return p;
}

Path Path::roundedRect(const Rect& r, double cornerRadius) {
  Path p;
  p.addRoundedRect(r, cornerRadius);
  return p;
}

Path Path::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  Path p;
  p.addArc(center, radius, startAngle, endAngle, clockwise);
  return p;
}

void Path::moveTo(Point p) { elements_.push_back({Op::Move, {p}}); }

void Path::addLineTo(Point p) { elements_.push_back({Op::Line, {p}}); }

void Path::addCurveTo(Point end, Point control1, Point control2) {
  elements_.push_back({Op::Curve, {control1, control2, end}});
}

void Path::addQuadCurveTo(Point end, Point control) {
  // Elevate to a cubic; the start is the current point, unknown here, so approximate it with the
  // previous element's end point.
  Point start{};
  // Close entries are passed over; when no earlier point exists the start stays (0,0).
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    if (it->op == Op::Move || it->op == Op::Line) {
      start = it->p[0];
      break;
    }
    if (it->op == Op::Curve) {
      start = it->p[2];
      break;
    }
    if (it->op == Op::Arc) {
      // An arc ends at its centre plus the radius times the cosine and sine of its end angle.
      start = {it->p[0].x + it->radius * std::cos(it->end),
               it->p[0].y + it->radius * std::sin(it->end)};
      break;
    }
  }
  // Degree elevation places each cubic control two thirds of the way from an end point toward the
  // quadratic control. Example: start (0,0), control (3,0) and end (3,3) give c1 (2,0) and c2
  // (3,1).
  Point c1{start.x + 2.0 / 3 * (control.x - start.x), start.y + 2.0 / 3 * (control.y - start.y)};
  Point c2{end.x + 2.0 / 3 * (control.x - end.x), end.y + 2.0 / 3 * (control.y - end.y)};
  addCurveTo(end, c1, c2);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  Element e{Op::Arc, {center}};
  e.radius = radius;
  e.start = startAngle;
  e.end = endAngle;
  e.clockwise = clockwise;
  elements_.push_back(e);
}

void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  addLineTo({r.maxX(), r.minY()});
  addLineTo({r.maxX(), r.maxY()});
  addLineTo({r.minX(), r.maxY()});
  closePath();
}

void Path::addEllipseInRect(const Rect& r) {
  // Four cubic quarter-arcs (the usual kappa approximation); works for ellipses, not only
  // circles.
  const double k = 0.5522847498;
  double cx = r.midX(), cy = r.midY();
  double rx = std::fabs(r.width()) / 2, ry = std::fabs(r.height()) / 2;
  // Starts at the rightmost point and, in y-down space, passes through the bottom, left and top.
  moveTo({cx + rx, cy});
  addCurveTo({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
  addCurveTo({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
  addCurveTo({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
  addCurveTo({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
  closePath();
}

void Path::addRoundedRect(const Rect& r, double cornerRadius) {
  addRoundedRect(r, CornerRadii{cornerRadius, cornerRadius, cornerRadius, cornerRadius});
}

void Path::addRoundedRect(const Rect& r, const CornerRadii& radii) {
  // Each radius is clamped to half the shorter side, and nonpositive radii become 0. In a 100 by
  // 40 rectangle a radius of 30 becomes 20.
  const double limit = std::min(std::fabs(r.width()), std::fabs(r.height())) / 2;
  auto held = [limit](double radius) { return radius > 0 ? std::min(radius, limit) : 0.0; };
  const double tl = held(radii.topLeft), tr = held(radii.topRight);
  const double br = held(radii.bottomRight), bl = held(radii.bottomLeft);
  if (tl <= 0 && tr <= 0 && br <= 0 && bl <= 0) {
    addRect(r);
    return;
  }
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // The outline runs clockwise on screen from the end of the top-left corner. Each arc's centre
  // sits one radius in from both sides of its corner, and a zero corner becomes a sharp joint
  // between two lines.
  moveTo({x0 + tl, y0});
  addLineTo({x1 - tr, y0});
  // -π/2 to 0 sweeps from the top of the corner's circle to its right side, turning clockwise in
  // y-down space.
  if (tr > 0) addArc({x1 - tr, y0 + tr}, tr, -M_PI / 2, 0, true);
  addLineTo({x1, y1 - br});
  if (br > 0) addArc({x1 - br, y1 - br}, br, 0, M_PI / 2, true);
  addLineTo({x0 + bl, y1});
  if (bl > 0) addArc({x0 + bl, y1 - bl}, bl, M_PI / 2, M_PI, true);
  addLineTo({x0, y0 + tl});
  if (tl > 0) addArc({x0 + tl, y0 + tl}, tl, M_PI, 3 * M_PI / 2, true);
  closePath();
}

void Path::closePath() { elements_.push_back({Op::Close, {}}); }

void Path::append(const Path& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

Rect Path::bounds() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto add = [&](Point p) {
    if (!any) {
      x0 = x1 = p.x;
      y0 = y1 = p.y;
      any = true;
      return;
    }
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  };
  for (const Element& e : elements_) {
    switch (e.op) {
      case Op::Move:
      case Op::Line:
        add(e.p[0]);
        break;
      case Op::Curve:
        add(e.p[0]);
        add(e.p[1]);
        add(e.p[2]);
        break;
      // An arc adds its whole circle's box and a curve adds its control points, so the bounds can
      // be larger than the drawn outline.
      case Op::Arc:
        add({e.p[0].x - e.radius, e.p[0].y - e.radius});
        add({e.p[0].x + e.radius, e.p[0].y + e.radius});
        break;
      case Op::Close:
        break;
    }
  }
  // An empty path gives a default Rect.
  return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

void Path::addToCairo(cairo_t* cr) const {
  for (const Element& e : elements_) {
    switch (e.op) {
      case Op::Move:
        cairo_move_to(cr, e.p[0].x, e.p[0].y);
        break;
      case Op::Line:
        // A line with no current point starts a new subpath there instead of drawing.
        if (cairo_has_current_point(cr)) {
          cairo_line_to(cr, e.p[0].x, e.p[0].y);
        } else {
          cairo_move_to(cr, e.p[0].x, e.p[0].y);
        }
        break;
      case Op::Curve:
        // Without a current point, the curve starts from its first control point.
        if (!cairo_has_current_point(cr)) cairo_move_to(cr, e.p[0].x, e.p[0].y);
        cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
        break;
      case Op::Arc:
        // In y-down space increasing angles turn clockwise on screen.
        if (e.clockwise) {
          cairo_arc(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
        } else {
          cairo_arc_negative(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
        }
        break;
      case Op::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

}  // namespace kit
