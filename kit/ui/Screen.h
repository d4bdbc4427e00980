#pragma once
// The device screen: 375 x 667 points at scale 2 unless the shell or a test sets another size.

#include "kit/ui/Geometry.h"

namespace kit {

class Screen {
 public:
  static Screen& main();

  Rect bounds() const { return {0, 0, size_.width, size_.height}; }
  double scale() const { return scale_; }
  void setSize(Size size);
  void setScale(double scale);
  // Back to 375 x 667 at scale 2.
  void reset();

  // Height of the status bar and of a navigation bar, in points.
  static constexpr double statusBarHeight = 20;
  static constexpr double navigationBarHeight = 44;

 private:
  Screen() = default;
  Size size_{375, 667};
  double scale_ = 2;
};

}  // namespace kit
