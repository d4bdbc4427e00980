#pragma once
// The scroll blit: a frame may move pixels it already painted instead of painting them again.
// When a scroll view only moved its content since the last frame, its painted pixels move by
// the same amount and the frame repaints only what that leaves wrong: the band that came into
// view, where views inside it showed before (their pixels moved too), what lies over it, and
// strips at its edges under see-through views across its width.
//
// A scroll view's pixels may move only when all of these hold, else its region is repainted:
//  1. it scrolled since a frame that painted it while it was tracked, and nothing but the
//     scroll changed its own look since (its background, its alpha, its size...);
//  2. it is shown in the window, untransformed (no scale, rotation or shear above it);
//  3. it clips to its bounds and paints them alone: opaque background, full opacity, no corner
//     radius, mask, shadow, border or sublayers, no ancestor that fades or masks it;
//  4. it stands where the last frame painted it, its visible rectangle the same;
//  5. that rectangle and the step lie on whole pixels;
//  6. the step is not nothing and shorter than the view on each axis;
//  7. no scroll view moved earlier at this frame overlaps it;
//  8. what views across its width leave of it at its top and bottom edges is taller than the
//     step (under an opaque one its pixels neither move nor are painted again).

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/ui/Geometry.h"

namespace kit {

class View;
class Window;

class ScrollBlit {
 public:
  explicit ScrollBlit(Window& window) : window_(window) {}

  // A scroll view whose content offset changed (after its bounds took the new origin).
  void viewScrolled(View& view);

  // One scroll view whose painted pixels move at this frame.
  struct Move {
    std::shared_ptr<View> view;
    // The pixels that move (window points, whole pixels), and by how far.
    Rect visible;
    Point delta;
    // Where what lies over it showed at the last frame, inside `visible`.
    std::vector<Rect> over;
    // Strips at its edges under see-through views across its width, left out of the move and
    // painted again.
    std::vector<Rect> repaint;
  };
  // The scroll views whose pixels may move at the frame of media time `t`, drawn at `scale`
  // pixels a point; a view marked as changed in the window's damage only.
  std::vector<Move> movable(double t, double scale) const;
  // What the frame must paint for `move` besides what changed: `shownBefore` (where views that
  // changed showed at the last frame) moved with the pixels, what lies over it where it was and
  // where it went, the band that came into view and the strips left out of the move.
  static std::vector<Rect> repaint(const Move& move, const std::vector<Rect>& shownBefore);
  // Records where each tracked scroll view is painted at the frame of media time `t`.
  void framePainted(double t);

 private:
  Window& window_;
  // Scroll views that scrolled, with where the last frame painted them.
  struct Scroller {
    std::weak_ptr<View> view;
    // Known once a frame was painted with the view tracked.
    bool placed = false;
    AffineTransform toWindow;
    Rect visible;
    // The view's display generation as the last frame left it, moved on by each scroll; any other
    // change of the view's own look makes the two differ.
    std::uint64_t generation = 0;
    bool onlyScrolled = true;
  };
  std::vector<Scroller> scrollers_;
};

}  // namespace kit
