#pragma once
// Decides when the desktop window draws a frame: when anything that shows has changed since the
// last frame (geometry, visibility, colours, text, images, a view that asked to be redrawn, the
// status bar, the keyboard), and on every frame while something animates. An idle app draws
// nothing.

#include <cstddef>
#include <map>

namespace kit {
class Layer;
class LayerAnimation;
class View;
class Window;
}  // namespace kit

namespace mirthly::shell {

class FrameWatch {
 public:
  // Whether `window` must be drawn at media time `now`. The first call always answers true.
  bool needsFrame(kit::Window& window, double now);
  // Forgets the last frame, so the next call draws (a window exposed again).
  void invalidate() { hasLast_ = false; }

 private:
  void visitView(const kit::View& view, double now);
  void visitLayer(const kit::Layer& layer, double now);
  void mix(double value);
  void mix(std::size_t value);

  std::size_t hash_ = 0;
  bool animating_ = false;
  bool hasLast_ = false;
  std::size_t last_ = 0;
  // When each keyed animation that stays after its end was first seen, to know its end.
  struct Seen {
    double first = 0;
    bool thisPass = false;
  };
  std::map<const kit::LayerAnimation*, Seen> firstSeen_;
};

}  // namespace mirthly::shell
