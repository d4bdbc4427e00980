#pragma once
// A vector path: lines, arcs, curves, rectangles, ellipses and rounded rectangles, in points with y
// pointing down.
//
// Arcs: angles in radians measured from the +x axis towards +y (down); `clockwise` means
// clockwise as seen on the screen, so an arc from -pi/2 clockwise starts at twelve o'clock and
// runs through three o'clock.

#include <vector>

#include <cairo.h>

#include "kit/ui/Geometry.h"

namespace kit {

// The radius of each corner of a rounded rectangle.
struct CornerRadii {
  double topLeft = 0;
  double topRight = 0;
  double bottomRight = 0;
  double bottomLeft = 0;
};

class Path {
 public:
  Path() = default;
  static Path rect(const Rect& r);
  static Path ovalInRect(const Rect& r);
  static Path roundedRect(const Rect& r, double cornerRadius);
  static Path roundedRect(const Rect& r, const CornerRadii& radii);
  static Path arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

  void moveTo(Point p);
  void addLineTo(Point p);
  void addCurveTo(Point end, Point control1, Point control2);
  void addQuadCurveTo(Point end, Point control);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(const Rect& r);
  void addEllipseInRect(const Rect& r);
  // Each radius is held to 0 ... half the shorter side; with every corner square, a rectangle.
  void addRoundedRect(const Rect& r, double cornerRadius);
  void addRoundedRect(const Rect& r, const CornerRadii& radii);
  void closePath();
  void append(const Path& other);

  bool isEmpty() const { return elements_.empty(); }
  // Bounds of the points and control points (enough for layout and invalidation).
  Rect bounds() const;

  // Replays the path into `cr` (after cairo_new_path the caller decides).
  void addToCairo(cairo_t* cr) const;

 private:
  enum class Op { Move, Line, Curve, Arc, Close };
  struct Element {
    Op op;
    Point p[3];
    double radius = 0, start = 0, end = 0;
    bool clockwise = false;
  };
  std::vector<Element> elements_;
};

}  // namespace kit
