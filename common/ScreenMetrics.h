#pragma once
// The main screen's size as the screens lay themselves out, and the height the bars take above a
// screen under a navigation bar.

#include "kit/ui/Screen.h"

namespace mirthly {

class ScreenMetrics {
 public:
  ScreenMetrics() = delete;

  // The status bar (20) and the navigation bar (44).
  static constexpr double kBarsHeight = 64;

  static double width() { return kit::Screen::main().bounds().width(); }
  static double height() { return kit::Screen::main().bounds().height(); }
};

}  // namespace mirthly
