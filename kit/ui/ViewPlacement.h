#pragma once
// Where a view is painted in its window at a media time: its bounds space to window
// coordinates through every ancestor's presented layer, and what its clipping ancestors leave
// of the screen. What the damage collection and the scroll blit both ask.

#include "kit/ui/Geometry.h"
#include "kit/ui/Layer.h"

namespace kit {

class View;
class Window;

struct ViewPlacement {
  // Whether the view and every ancestor are drawn and it lies in `window`; when false, the rest
  // holds what was found up to the ancestor that is not drawn.
  bool shown = false;
  // The view's bounds space to window coordinates.
  AffineTransform toWindow;
  // What its ancestors leave visible, in window coordinates.
  Rect clip;

  static ViewPlacement of(const Window& window, const View& view, double t);
};

// The presented bounds space of `layer` to its superlayer's space.
AffineTransform toSuperlayer(const Layer& layer, const Layer::Presentation& p);
bool isInvertible(const AffineTransform& t);
// Whether `view`, presented as `p`, draws anything (neither hidden nor transparent nor flattened).
bool isDrawn(const View& view, const Layer::Presentation& p);

}  // namespace kit
