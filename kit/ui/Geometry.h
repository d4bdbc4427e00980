#pragma once
// Points, sizes, rectangles, edge insets and affine transforms in points, y pointing down.

#include <cmath>

namespace kit {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(Point o, Size s) : origin(o), size(s) {}
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  // The min/max edges of the rectangle after making a negative width or height positive.
  double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
  double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
  double maxX() const { return minX() + std::fabs(size.width); }
  double maxY() const { return minY() + std::fabs(size.height); }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  Point center() const { return {midX(), midY()}; }
  bool isEmpty() const { return size.width == 0 || size.height == 0; }

  // Half-open: the max edges are outside, so rectangles side by side share no point.
  bool contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }
  bool intersects(const Rect& other) const;
  // The overlap; an empty rectangle at the origin of this one when there is none.
  Rect intersection(const Rect& other) const;
  Rect unionWith(const Rect& other) const;
  Rect offsetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width, size.height};
  }
  Rect insetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
  Rect inset(const EdgeInsets& e) const {
    return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
            size.height - e.top - e.bottom};
  }
  Rect integral() const;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// The 2-D affine matrix [a b 0; c d 0; tx ty 1] applied to row vectors:
// x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform makeRotation(double radians);

  bool isIdentity() const { return *this == AffineTransform{}; }
  // `this` first, then `next`.
  AffineTransform concat(const AffineTransform& next) const;
  // Scale, translate and rotate steps: the new step happens before `this`.
  AffineTransform scaled(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
  AffineTransform translated(double x, double y) const {
    return makeTranslation(x, y).concat(*this);
  }
  AffineTransform rotated(double radians) const { return makeRotation(radians).concat(*this); }
  // The inverse; `this` unchanged when it cannot be inverted.
  AffineTransform inverted() const;

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
  // The bounding box of the transformed rectangle.
  Rect apply(const Rect& r) const;

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace kit
