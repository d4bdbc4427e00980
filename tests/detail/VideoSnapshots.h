#pragma once
// Looking at a playing video through snapshots of the window: the RGB of a point, how many
// sampled points of a box changed between two snapshots, and colour closeness.

#include <cstdint>
#include <cstdlib>

#include "kit/render/Renderer.h"
#include "kit/ui/Window.h"

namespace mirthly::videoshots {

inline kit::ImagePtr snapshot(kit::Window& window) { return kit::Renderer::render(window); }

inline std::uint32_t rgbAt(const kit::ImagePtr& image, kit::Point p) {
  return image->pixelAt(static_cast<int>(p.x * image->scale()),
                        static_cast<int>(p.y * image->scale())) &
         0xFFFFFF;
}

inline int differences(const kit::ImagePtr& a, const kit::ImagePtr& b, const kit::Rect& box) {
  int count = 0;
  for (double y = box.minY() + 2; y < box.maxY() - 4; y += 4) {
    for (double x = box.minX() + 2; x < box.maxX() - 2; x += 4)
      count += rgbAt(a, {x, y}) != rgbAt(b, {x, y});
  }
  return count;
}

inline bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

// The share of the points sampled across `box`'s middle row that are near `rgb`: a clip's ground
// fills most of it (the box may hold the picture between black bars above and below).
inline double shareNear(const kit::ImagePtr& image, const kit::Rect& box, std::uint32_t rgb) {
  int hits = 0, all = 0;
  for (double x = box.minX() + 2; x < box.maxX() - 2; x += 4, ++all)
    hits += near(rgbAt(image, {x, box.midY()}), rgb, 30);
  return all > 0 ? double(hits) / all : 0;
}

}  // namespace mirthly::videoshots
