#pragma once
// What a window must repaint at its next frame. Views mark themselves when their look changes;
// at a frame the window turns those marks into damaged regions in window coordinates: where each
// marked view's subtree was last shown and where it shows now, through transforms, hidden
// ancestors and clipping ancestors. Views that draw from the clock (a GIF, a spinner) and layers
// with animations are marked again only while some part of them can be seen, so a GIF scrolled
// away or on a hidden tab costs no frames; when it shows again it shows the frame its clock has
// reached.
//
// A frame may also move pixels already painted, when a scroll view only moved its content: the
// scroll blit (ScrollBlit) says which may move and what must be painted again then.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/ScrollBlit.h"
#include "kit/ui/ViewPlacement.h"

namespace kit {

class View;
class Window;

// Pixels of the window inside `rect` (window points, whole pixels) that move by `delta` before a
// frame paints its damaged region; those that would leave `rect` are dropped.
struct WindowMove {
  Rect rect;
  Point delta;
};

class WindowDamage {
 public:
  explicit WindowDamage(Window& window) : window_(window) {}

  // A view whose look changed: its subtree's old and new places are damaged at the next frame.
  void viewChanged(View& view);
  // A part of `view` (bounds coordinates) to repaint.
  void viewRectChanged(View& view, const Rect& rect);
  // A view leaving the window: where it was shown is damaged.
  void viewRemoved(View& view);
  // A view whose layers carry animations: marked at every frame while they run and it shows.
  void viewAnimates(View& view);
  // A view whose drawing follows the clock (View::nextDisplayChange).
  void viewFollowsClock(View& view);
  // A region in window coordinates (the status bar, the keyboard).
  void addRect(const Rect& rect);
  // A scroll view whose content offset changed (after its bounds took the new origin).
  void viewScrolled(View& view);

  // Whether anything is waiting to be repainted.
  bool isPending() const { return !dirty_.empty() || !rects_.empty() || !dirtyRects_.empty(); }
  // The media time of the next frame that would show something new: `now` when something is
  // pending or a shown animation runs, the next clock change of a shown clock-drawn view, or
  // infinity when nothing would change.
  double nextFrameDue(double now);

  // The damaged regions at media time `t`, each rounded out to whole pixels of `scale`, merged
  // where they overlap; clears the marks. Lay the window out first. With `moves`, scrolled
  // content that can be moved is returned there instead of being damaged whole: the caller
  // moves those pixels (in order) before painting the regions. The regions must then be
  // painted every frame, as the moves count on the pixels of the frame before.
  std::vector<Rect> collect(double t, double scale, std::vector<WindowMove>* moves = nullptr);

  // Whether some part of `view` can be seen at media time `t`: in this window, neither it nor an
  // ancestor hidden or transparent, and inside its clipping ancestors' bounds.
  bool isShowing(const View& view, double t) const;

 private:
  ViewPlacement placementOf(const View& view, double t) const;
  Rect screen() const;
  // Where a view showed before (old) or shows now, in window coordinates.
  struct Damaged {
    Rect rect;
    bool old;
  };
  Rect walk(View& view, const AffineTransform& toParentWindow, const Rect& clip, double t,
            Rect& before, Rect& after);
  // Measures a marked view's subtree and adds where it showed and shows now to `found`.
  void measure(View& view, double t, std::vector<Damaged>& found);
  void markClockAndAnimations(double t);
  void compact();

  Window& window_;
  std::vector<std::weak_ptr<View>> dirty_;
  std::vector<std::pair<std::weak_ptr<View>, Rect>> dirtyRects_;
  std::vector<Rect> rects_;
  struct Animated {
    std::weak_ptr<View> view;
    // When its animations end, as last seen (they may be gone from the layer since).
    double end;
  };
  std::vector<Animated> animating_;
  struct Clocked {
    std::weak_ptr<View> view;
    double due;
  };
  std::vector<Clocked> clocked_;
  ScrollBlit blit_{window_};
  double lastFrame_ = -std::numeric_limits<double>::infinity();
  std::uint64_t pass_ = 0;
};

}  // namespace kit
