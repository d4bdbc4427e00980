#pragma once
// The app's one accent colour: selected counts and buttons, the navigation bars' orange, the
// links of the forms.

#include "kit/ui/Color.h"

namespace mirthly {

class Theme {
 public:
  Theme() = delete;

  static kit::Color color() { return kit::Color::fromRGB(255, 110, 39); }
};

}  // namespace mirthly
