#pragma once
// Decides when the desktop window draws and what: the regions the window's views marked as
// needing display since the last frame (kit::WindowDamage), the whole screen when the status bar
// or the keyboard came or went or the window was exposed, and at most one frame per display
// refresh. While frames keep coming they keep the display's beat: each is due one refresh after
// the place of the one before, however late that one was drawn, so a late wake-up costs no later
// frame its time (one later than a whole refresh takes the place the clock has reached, missing
// the frames it slept through); after a pause the beat starts again with the next frame. The
// motions on the beat (kit::FrameClock) ask for frames while they run. An idle app draws nothing,
// and between frames the window sleeps until the next one is due.

#include <limits>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/WindowDamage.h"

namespace kit {
class Window;
}  // namespace kit

namespace mirthly::shell {

class FrameWatch {
 public:
  // A display refresh: frames come at most this often.
  static constexpr double kFrameInterval = 1.0 / 60;

  // The regions of `window` to repaint at media time `now` (window points, each whole pixels
  // of `scale`), after laying it out; empty when nothing changed. The first call, and the first
  // after invalidate(), answer the whole window. With `moves`, the pixels to move before
  // painting (kit::WindowDamage::collect) come there, and the regions leave them out.
  std::vector<kit::Rect> damage(kit::Window& window, double now, double scale,
                                std::vector<kit::WindowMove>* moves = nullptr);
  // The media time at which the next frame is due (never sooner than a display refresh after
  // the time the last frame was due); infinity when nothing would change.
  double nextFrameDue(kit::Window& window, double now);
  // Tells that the frame due (nextFrameDue) came at `now`, drawn or found unchanged.
  void presented(double now);
  // Forgets the last frame, so the next one repaints the whole window (exposed again).
  void invalidate() { whole_ = true; }

 private:
  bool overlaysChanged(const kit::Window& window) const;

  bool whole_ = true;
  const kit::Window* window_ = nullptr;
  bool statusBarHidden_ = false;
  bool keyboardVisible_ = false;
  static constexpr double kNever = std::numeric_limits<double>::infinity();
  // How much later than its place a frame may be wanted and still keep the beat (the clock read
  // while the frame was drawn).
  static constexpr double kSlack = 0.002;
  // When the last frame was due: its place on the beat.
  double beat_ = -1;
  // The earliest time a frame was wanted since the last one (kNever: not yet).
  double wantedSince_ = kNever;
};

}  // namespace mirthly::shell
