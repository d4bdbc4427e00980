#pragma once
// Paints a window's view tree as it is on screen at a media time: presentation values of running
// animations, keyed layer animations, transforms, alpha groups, clipping and corner radii,
// borders, shadows, masks, shape layers, each view's own drawing, then the status bar and the
// keyboard panel. The result is a bitmap at the screen scale, written to PNG on request.

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include <cairo.h>

#include "kit/ui/Geometry.h"
#include "kit/ui/Image.h"
#include "kit/ui/WindowDamage.h"

namespace kit {

class View;
class Window;

struct RenderOptions {
  // Media time of the frame; NaN means now.
  double time = std::numeric_limits<double>::quiet_NaN();
  // Pixels per point; 0 means the main screen's scale.
  double scale = 0;
  bool statusBar = true;
  bool keyboard = true;
};

class Renderer {
 public:
  // Lays the window out, then paints it into a new image of its size at the scale.
  static ImagePtr render(Window& window, const RenderOptions& options = {});
  // Paints into `cr`, whose user space is the window's points (the caller scales), and tells the
  // window it was painted (Window::framePainted).
  static void paint(cairo_t* cr, Window& window, const RenderOptions& options = {});
  // Paints only `region` (rectangles in the window's points, each whole pixels of the target)
  // into `cr`, whose user space is the window's points; the rest of the target stays as it is.
  // Those pixels come out as a whole paint() would draw them.
  static void paintRegion(cairo_t* cr, Window& window, const std::vector<Rect>& region,
                          const RenderOptions& options = {});
  // Moves the pixels of `move` (window points at `scale` pixels a point) inside its rectangle of
  // `target`, an image surface; those that would leave the rectangle are dropped. A frame does
  // so before painting its damaged region (kit::WindowDamage::collect).
  static void movePixels(cairo_surface_t* target, const WindowMove& move, double scale);
  // Paints one view and its subviews in `cr`'s current user space (its superview's coordinates).
  static void paintView(cairo_t* cr, View& view, double time);

  static bool writePng(const Image& image, const std::filesystem::path& path);
  static bool writePng(Window& window, const std::filesystem::path& path,
                       const RenderOptions& options = {});
};

}  // namespace kit
