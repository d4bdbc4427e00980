#pragma once
// The phone screen in a desktop window (SDL2) at the screen's scale. The window keeps its
// placement, the frame loop and the mouse buttons and motion, and routes the rest of the input:
// the wheel's drag and Ctrl + wheel pinch go to WheelGestures, the keys, typed text, compositions
// and the clipboard to DesktopKeys. The mouse is a finger: a button press, moves and release
// reach the app as touches through the window's touch pipeline; while it is down the wheel does
// nothing. Where the phone's picture lies in a window of any size is PhoneViewport's, and the
// scaling of its parts FrameScaler's. The window opens inside the desktop's usable area with the
// frame the window manager puts around it, placed once that frame is known. Between events the
// window sleeps until the app's run loop has a timer due, a task posted (a network answer) or a
// frame to show, waking on the frame's due time to well under a millisecond; a frame steps the
// motions on the display's beat (kit::FrameClock), then repaints only the regions that changed,
// at most once a display refresh, after moving the pixels of scrolled content that can move. A
// window resized to another shape shows the phone scaled by one factor and centred, the rest
// filled; a frame scales only the parts that changed.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <cairo.h>

#include "kit/ui/Geometry.h"
#include "kit/ui/WindowDamage.h"
#include "shell/DesktopKeys.h"
#include "shell/FrameScaler.h"
#include "shell/FrameWatch.h"
#include "shell/PhoneViewport.h"
#include "shell/WheelGestures.h"

namespace kit {
class Window;
}

namespace mirthly::shell {

class DesktopWindow {
 public:
  DesktopWindow();
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Opens the window; false with `error` when no window can be made.
  bool open(std::string* error = nullptr);
  // Turns until the window is closed; returns the exit code.
  int run();

  // One turn: the pending events, the app's run loop, a frame when one is due. Waits first for
  // an event until the run loop or a frame needs the next turn, at most `waitMilliseconds`
  // (no limit when negative). Returns false once the window was closed.
  bool turn(int waitMilliseconds);
  // What one desktop event does to the app.
  void handleEvent(const SDL_Event& event);

  // Frames drawn so far, the region the last one repainted (window points) and the pixels it
  // moved before.
  long framesDrawn() const { return frames_; }
  const std::vector<kit::Rect>& lastRegion() const { return lastRegion_; }
  const std::vector<kit::WindowMove>& lastMoves() const { return lastMoves_; }
  // The screen as last drawn, in phone pixels (the window's own in a window of the phone's size).
  cairo_surface_t* shownFrame() const { return shown_ ? shown_ : frame_; }
  // Where a phone point lies in the desktop window's pixels (it may be shrunk to fit).
  SDL_Point windowPixelOf(kit::Point point) const;
  // Where the phone's picture lies in the window as it is now.
  PhoneViewport viewport() const;
  SDL_Window* sdlWindow() const { return window_; }
  bool isClosed() const { return closed_; }

  // Touch identifier of the mouse finger (the wheel's are WheelGestures').
  static constexpr int kMouseTouch = 1;
  // While the frame is awaited, a turn waits at most this long for an event; after this long
  // the window stays where it was made.
  static constexpr int kFramePollMilliseconds = 20;
  static constexpr int kFrameWaitMilliseconds = 10000;

 private:
  std::shared_ptr<kit::Window> appWindow() const;
  kit::Point toPoints(int x, int y) const;
  void mouseButton(const SDL_MouseButtonEvent& event, bool down);
  void mouseMotion(const SDL_MouseMotionEvent& event);
  void placeOnceFramed();
  // Waits for the next event until the run loop, the wheel or a frame needs a turn, at most
  // `most` milliseconds (none: no limit); whether `event` came.
  bool waitForEvent(SDL_Event& event, int most);
  void draw(const std::vector<kit::Rect>& region, const std::vector<kit::WindowMove>& moves,
            double now);
  // The window surface's pixels as a cairo surface, when they can be the frame (the phone's
  // size, 32-bit RGB); null otherwise.
  cairo_surface_t* windowPixels(SDL_Surface* screen);

  SDL_Window* window_ = nullptr;
  // The screen as last drawn: a frame repaints its damaged parts and sends those to the window.
  cairo_surface_t* frame_ = nullptr;
  Uint32 wakeEvent_ = 0;
  std::shared_ptr<std::atomic<bool>> wakePending_ = std::make_shared<std::atomic<bool>>(false);
  // Wraps frame_ for blits into the window's surface.
  SDL_Surface* frameSurface_ = nullptr;
  // The window surface's own pixels, the frame of a window of the phone's size.
  cairo_surface_t* windowFrame_ = nullptr;
  // Where the last frame was drawn.
  cairo_surface_t* shown_ = nullptr;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  double scale_ = 2;
  bool sdlStarted_ = false;
  bool closed_ = false;
  bool mouseDown_ = false;
  // The first placement: the usable area, the content size the window was made with, and until
  // when (SDL ticks) the window manager's frame is waited for.
  PixelRect usable_;
  PixelRect made_;
  bool placed_ = true;
  Uint64 placementDeadline_ = 0;
  // The margins around the phone's picture are filled again with the next frame.
  bool fillMargins_ = true;
  kit::Point lastMouse_;
  FrameWatch frameWatch_;
  long frames_ = 0;
  std::vector<kit::Rect> lastRegion_;
  std::vector<kit::WindowMove> lastMoves_;
  FrameScaler scaler_;
  WheelGestures wheel_;
  DesktopKeys keys_;
};

}  // namespace mirthly::shell
