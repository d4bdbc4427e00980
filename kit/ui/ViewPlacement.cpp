/*
 * Finds where a view is painted at a media time. It collects the chain from the view up to its
 * root, then walks down from the window. At each step it composes that layer's presented transform
 * into the view-to-window transform, and it narrows the clip by each clipping ancestor. The walk
 * stops early, with shown still false, when a layer is not drawn or the clip becomes empty.
 */
#include "kit/ui/ViewPlacement.h"

#include <cmath>
#include <memory>
#include <vector>

#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

AffineTransform toSuperlayer(const Layer& layer, const Layer::Presentation& p) {
  const Point a = layer.anchorPoint();
  // Moves the anchor point to the origin. For example, bounds {0,0,100,50} with anchor (0.5,0.5)
  // gives a translation of (-50,-25); then comes the transform, then the move to the position.
  AffineTransform m = AffineTransform::makeTranslation(-p.bounds.x() - a.x * p.bounds.width(),
                                                       -p.bounds.y() - a.y * p.bounds.height());
  if (!p.transform.isIdentity()) m = m.concat(p.transform);
  return m.concat(AffineTransform::makeTranslation(p.position.x, p.position.y));
}

// A determinant near zero means the transform flattens the layer, so nothing of it can be seen.
bool isInvertible(const AffineTransform& t) { return std::fabs(t.a * t.d - t.b * t.c) > 1e-12; }

bool isDrawn(const View& view, const Layer::Presentation& p) {
  return !view.isHidden() && p.opacity > 0 && isInvertible(p.transform);
}

ViewPlacement ViewPlacement::of(const Window& window, const View& view, double t) {
  std::vector<std::shared_ptr<const View>> path;
  for (std::shared_ptr<const View> v = view.shared_from_this(); v; v = v->superview()) {
    path.push_back(v);
  }
  ViewPlacement placement;
  // A view whose top ancestor is not this window is not shown.
  if (path.back().get() != &window) return placement;
  // The window's own bounds are the screen: nothing outside them is seen.
  placement.clip = Rect({0, 0}, window.bounds().size);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const View& v = **it;
    const Layer::Presentation p = v.layer()->presentation(t);
    if (!isDrawn(v, p)) return placement;
    // The child's step is applied first, then everything above it.
    placement.toWindow = toSuperlayer(*v.layer(), p).concat(placement.toWindow);
    // The view's own clipsToBounds does not clip the view itself.
    if (&v != &view && v.clipsToBounds()) {
      placement.clip = placement.clip.intersection(placement.toWindow.apply(p.bounds));
      if (placement.clip.isEmpty()) return placement;
    }
  }
  placement.shown = true;
  return placement;
}

}  // namespace kit
