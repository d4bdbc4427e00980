/*
 * Checks the geometry value types and how views use them. It covers the order in which affine
 * transforms compose, their inverses and how they map rectangles, and Rect set operations. It also
 * covers how a view's frame follows from its center, bounds, transform and anchor point, how
 * points convert between views in a window, and how autoresizing masks react when a superview
 * resizes. Results that involve trigonometry are compared within 1e-9 through expectRectNear.
 */
#include "kit/ui/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Compares each component with a small tolerance, because rotations by π/2 leave tiny residues
// where cos should be zero.
void expectRectNear(const Rect& a, const Rect& b) {
  EXPECT_NEAR(a.x(), b.x(), 1e-9);
  EXPECT_NEAR(a.y(), b.y(), 1e-9);
  EXPECT_NEAR(a.width(), b.width(), 1e-9);
  EXPECT_NEAR(a.height(), b.height(), 1e-9);
}

TEST(AffineTransformTest, ConcatenationAppliesTheFirstTransformFirst) {
  auto scale = AffineTransform::makeScale(2, 3);
  auto move = AffineTransform::makeTranslation(10, 20);
  // scale.concat(move) scales first and then moves: (1,1) → (2,3) → (12,23). Reversed, the order
  // gives (1,1) → (11,21) → (22,63).
  EXPECT_EQ(scale.concat(move).apply(Point{1, 1}), (Point{12, 23}));
  EXPECT_EQ(move.concat(scale).apply(Point{1, 1}), (Point{22, 63}));
  // "scaled"/"translated" put the new step before the existing transform.
  EXPECT_EQ(move.scaled(2, 3), scale.concat(move));
  auto t = AffineTransform::makeRotation(0.7).concat(move).scaled(2, 0.5);
  // A point sent through the transform and then its inverse comes back to (3, −4) within rounding.
  Point p = t.inverted().apply(t.apply(Point{3, -4}));
  EXPECT_NEAR(p.x, 3, 1e-9);
  EXPECT_NEAR(p.y, -4, 1e-9);
  // A singular transform has no inverse and comes back unchanged.
  auto flat = AffineTransform::makeScale(0, 1);
  EXPECT_EQ(flat.inverted(), flat);
}

TEST(AffineTransformTest, RectangleMapsToTheBoundingBoxOfItsCorners) {
  // Rotating by π/2 maps (x, y) to (−y, x). The corners land at (0,0), (0,10), (−20,0) and
  // (−20,10), whose box is x −20..0, y 0..10.
  expectRectNear(AffineTransform::makeRotation(M_PI / 2).apply(Rect{0, 0, 10, 20}),
                 Rect{-20, 0, 20, 10});
  // Mirroring x sends the span 5..15 to −15..−5.
  expectRectNear(AffineTransform::makeScale(-1, 1).apply(Rect{5, 0, 10, 10}), Rect{-15, 0, 10, 10});
}

TEST(RectTest, IntersectionUnionAndContainment) {
  Rect a{0, 0, 10, 10};
  EXPECT_TRUE(a.contains({0, 0}));
  EXPECT_FALSE(a.contains({10, 5}));  // the max edge is outside
  EXPECT_EQ(a.intersection({5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
  EXPECT_TRUE(a.intersection({20, 20, 1, 1}).isEmpty());
  EXPECT_EQ(a.unionWith({20, 20, 5, 5}), (Rect{0, 0, 25, 25}));
  // The insets are read as top 1, left 2, bottom 3, right 4: x = 0 + 2, y = 0 + 1, width 10 − 2 −
  // 4 = 4, height 10 − 1 − 3 = 6.
  EXPECT_EQ(a.inset({1, 2, 3, 4}), (Rect{2, 1, 4, 6}));
  // The origin rounds down (0.4 → 0, 0.6 → 0) and the far edges round up (1.6 → 2, 1.8 → 2).
  EXPECT_EQ((Rect{0.4, 0.6, 1.2, 1.2}).integral(), (Rect{0, 0, 2, 2}));
}

TEST(ViewGeometryTest, FrameOfATransformedViewIsTheBoxAroundItsCenter) {
  auto v = View::create({10, 20, 100, 50});
  EXPECT_EQ(v->center(), (Point{60, 45}));
  EXPECT_EQ(v->bounds(), (Rect{0, 0, 100, 50}));
  v->setTransform(AffineTransform::makeScale(2, 2));
  // Scaling by 2 around the center (60, 45) gives a 200 × 100 box from x 60 − 100 = −40 and y 45 −
  // 50 = −5.
  expectRectNear(v->frame(), Rect{-40, -5, 200, 100});
  EXPECT_EQ(v->bounds().size, (Size{100, 50}));  // bounds are untouched by the transform
  v->setTransform(AffineTransform::makeRotation(M_PI / 2));
  // A quarter turn swaps the extents to 50 × 100 around the same center, giving x 35..85 and y
  // −5..95.
  expectRectNear(v->frame(), Rect{35, -5, 50, 100});
  // Moving the anchor moves the frame, not the center.
  v->setTransform(AffineTransform::identity());
  v->layer()->setAnchorPoint({0, 0});
  // With the anchor at (0, 0), the center position becomes the frame's top-left corner.
  EXPECT_EQ(v->frame(), (Rect{60, 45, 100, 50}));
}

TEST(ViewGeometryTest, ConvertsPointsAndRectsBetweenAnyTwoViews) {
  auto window = Window::create({0, 0, 375, 667});
  auto a = View::create({10, 100, 200, 200});
  auto b = View::create({50, 50, 100, 100});
  auto c = View::create({300, 0, 50, 50});
  window->addSubview(a);
  a->addSubview(b);
  window->addSubview(c);
  // Passing nullptr converts to window coordinates: b's origin (50, 50) in a, plus a's origin (10,
  // 100), gives (60, 150).
  EXPECT_EQ(b->convertPointTo({0, 0}, nullptr), (Point{60, 150}));
  // c's origin is (300, 0), so the same point is (60 − 300, 150 − 0) in c.
  EXPECT_EQ(b->convertPointTo({0, 0}, c.get()), (Point{-240, 150}));
  EXPECT_EQ(c->convertPointFrom({0, 0}, b.get()), (Point{-240, 150}));
  EXPECT_EQ(b->convertRectTo({1, 2, 3, 4}, a.get()), (Rect{51, 52, 3, 4}));
  EXPECT_EQ(a->convertRectFrom({1, 2, 3, 4}, b.get()), (Rect{51, 52, 3, 4}));

  // A bounds origin (how scroll views scroll) shifts everything inside.
  a->setBounds({0, 30, 200, 200});
  // A bounds y origin of 30 lifts a's content by 30, so 150 becomes 120.
  EXPECT_EQ(b->convertPointTo({0, 0}, nullptr), (Point{60, 120}));
  // A scale on the middle view scales around its center.
  a->setBounds({0, 0, 200, 200});
  a->setTransform(AffineTransform::makeScale(2, 2));
  // a's center is (110, 200); b's origin (50, 50) in a lies 50 left of and above a's middle,
  // 100 once scaled.
  EXPECT_EQ(b->convertPointTo({0, 0}, nullptr), (Point{10, 100}));
  Point back = b->convertPointFrom({10, 100}, nullptr);
  EXPECT_NEAR(back.x, 0, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
  // b's 100 × 100 bounds double to 200 × 200 under a's scale, starting at the converted origin
  // (10, 100).
  expectRectNear(b->convertRectTo(b->bounds(), nullptr), Rect{10, 100, 200, 200});
}

TEST(ViewGeometryTest, AutoresizingFollowsTheMaskWhenTheSuperviewResizes) {
  auto parent = View::create({0, 0, 375, 667});
  auto wide = View::create({15, 10, 345, 40});
  wide->setAutoresizingMask(AutoresizingFlexibleWidth);
  auto fixed = View::create({15, 600, 100, 40});
  auto bottom = View::create({0, 627, 375, 40});
  bottom->setAutoresizingMask(AutoresizingFlexibleTopMargin | AutoresizingFlexibleWidth);
  auto tall = View::create({0, 0, 375, 667});
  tall->setAutoresizingMask(AutoresizingFlexibleHeight | AutoresizingFlexibleWidth);
  for (auto& v : {wide, fixed, bottom, tall}) parent->addSubview(v);

  // The parent shrinks by 55 in width and 64 in height. wide: 345 − 55 = 290. bottom: y 627 − 64 =
  // 563 and width 320. tall: 320 × 603. The parent's new origin does not move any child.
  parent->setFrame({0, 64, 320, 603});
  EXPECT_EQ(wide->frame(), (Rect{15, 10, 290, 40}));
  EXPECT_EQ(fixed->frame(), (Rect{15, 600, 100, 40}));  // no mask: untouched
  EXPECT_EQ(bottom->frame(), (Rect{0, 563, 320, 40}));
  EXPECT_EQ(tall->frame(), (Rect{0, 0, 320, 603}));

  parent->setAutoresizesSubviews(false);
  parent->setFrame({0, 0, 375, 667});
  // With autoresizing off, growing the parent back leaves wide at its shrunken width.
  EXPECT_EQ(wide->frame(), (Rect{15, 10, 290, 40}));
}

}  // namespace
}  // namespace kit
