/*
 * Implements the rectangle overlap, union and outward rounding, and the affine rotation, product,
 * inverse and rectangle mapping declared with Rect and AffineTransform.
 */
#include "kit/ui/Geometry.h"

#include <algorithm>

namespace kit {

bool Rect::intersects(const Rect& other) const {
  if (isEmpty() || other.isEmpty()) return false;
  // The strict comparisons mean rectangles that only share an edge do not intersect.
  return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() &&
         other.minY() < maxY();
}

Rect Rect::intersection(const Rect& other) const {
  if (!intersects(other)) return {origin, Size{}};
  double x0 = std::max(minX(), other.minX());
  double y0 = std::max(minY(), other.minY());
  double x1 = std::min(maxX(), other.maxX());
  double y1 = std::min(maxY(), other.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& other) const {
  // An empty rectangle is ignored wherever it lies, so it never stretches the union.
  if (isEmpty()) return other;
  if (other.isEmpty()) return *this;
  double x0 = std::min(minX(), other.minX());
  double y0 = std::min(minY(), other.minY());
  double x1 = std::max(maxX(), other.maxX());
  double y1 = std::max(maxY(), other.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::integral() const {
  // Rounds outward: {0.5, 0.5, 1, 1} becomes {0, 0, 2, 2}.
  double x0 = std::floor(minX());
  double y0 = std::floor(minY());
  double x1 = std::ceil(maxX());
  double y1 = std::ceil(maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::makeRotation(double radians) {
  double c = std::cos(radians);
  double s = std::sin(radians);
  // With row vectors, (1, 0) maps to (cos, sin). With y pointing down, a positive angle turns
  // clockwise on the screen.
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& n) const {
  // The row-vector product this × n, so `this` acts first and `n` after it.
  return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
          c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

AffineTransform AffineTransform::inverted() const {
  double det = a * d - b * c;
  // A singular or non-finite matrix comes back unchanged, so callers cannot tell it apart from a
  // real inverse.
  if (det == 0 || !std::isfinite(det)) return *this;
  AffineTransform r;
  r.a = d / det;
  r.b = -b / det;
  r.c = -c / det;
  r.d = a / det;
  // The inverse's translation is minus (tx, ty) carried through the inverted linear part.
  r.tx = (c * ty - d * tx) / det;
  r.ty = (b * tx - a * ty) / det;
  return r;
}

Rect AffineTransform::apply(const Rect& r) const {
  Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  // The transformed corners are scanned for extremes, so rotating a rectangle gives a larger box
  // around it.
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace kit
