#pragma once
// Where the phone's screen lies in a desktop window of any shape: scaled by one factor to fit,
// centred, the rest of the window filled. A window of another shape than the phone therefore
// never stretches the picture, and a mouse position maps back to the phone pixel under it.
// Also the window's first size: the phone shrunk (never grown) to fit the desktop's usable area
// less the frame the window manager puts around the window.

#include "kit/ui/Geometry.h"

namespace mirthly::shell {

// Whole pixels of a rectangle on the desktop or in a window.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// What the window manager adds around a window's contents (title bar, borders).
struct WindowFrame {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

class PhoneViewport {
 public:
  // The phone's screen of `phoneWidth` × `phoneHeight` pixels in a window of `windowWidth` ×
  // `windowHeight` pixels.
  PhoneViewport(int phoneWidth, int phoneHeight, int windowWidth, int windowHeight);

  // Window pixels per phone pixel.
  double scale() const { return scale_; }
  // Where the phone's picture lies in the window (whole pixels, inside the window).
  const PixelRect& picture() const { return picture_; }
  // True when the picture fills the window exactly, pixel for pixel.
  bool isOneToOne() const;

  // The phone pixel under a window pixel (outside the phone on the filled margins).
  kit::Point phonePixelAt(double windowX, double windowY) const;
  // The window pixel showing a phone pixel.
  kit::Point windowPixelOf(kit::Point phonePixel) const;
  // The window pixels that show the phone pixels [x0, x1) × [y0, y1), rounded out.
  PixelRect windowRectOf(int x0, int y0, int x1, int y1) const;

  // The window's first content size and place on a desktop whose usable area (without panels
  // and docks) is `usable`, for a window framed by `frame`: the phone's pixels shrunk to fit
  // with its frame, keeping the phone's proportions, centred in the usable area.
  static PixelRect firstWindow(int phoneWidth, int phoneHeight, const PixelRect& usable,
                               const WindowFrame& frame);

 private:
  int phoneWidth_;
  int phoneHeight_;
  int windowWidth_;
  int windowHeight_;
  double scale_ = 1;
  PixelRect picture_;
};

}  // namespace mirthly::shell
