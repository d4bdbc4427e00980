#pragma once
// The dots of the refresh header and footer: 6 × 6 points, round, in a row from
// (screen width − 30) / 2 at 12-point steps, and their pulse (fading and growing in turns).

#include <memory>

#include "kit/ui/View.h"

namespace mirthly {

class RefreshDot {
 public:
  static constexpr double kSize = 6;
  static constexpr double kStep = 12;
  // Dot `index` has the tag kFirstTag + index, so that dots are found through the view tree.
  static constexpr int kFirstTag = 0x5244;

  // The x of dot `index` (0, 1, 2) for the main screen's width.
  static double xForIndex(int index);
  // A new dot with its top-left corner at (xForIndex(index), y).
  static std::shared_ptr<kit::View> make(kit::Color color, int index, double y);
  // Hides the dot (scale 0) and adds the "fadeIn" (opacity 1 → 0.1) and "scale" (1 → peak)
  // animations, each 0.5 s, auto-reversing, repeated for ever, starting `delay` from now.
  static void pulse(kit::View& dot, double delay, double peak);
};

}  // namespace mirthly
