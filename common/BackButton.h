#pragma once
// The "返回" button a screen puts at the left of its navigation bar in place of the bar's own
// back button: 60 × 44, the "return" image nudged 5 points left of the title, the title grey
// while held. A fixed space before it sets how close it sits to the bar's edge, which differs
// from screen to screen, as the title's font may.

#include <functional>
#include <optional>

#include "kit/ui/Font.h"
#include "kit/ui/NavigationItem.h"

namespace mirthly {

class BackButton {
 public:
  BackButton() = delete;
  // Makes the left items of `item` the fixed space `edgeSpace` (negative pulls the button
  // towards the edge) and the button. `tapped` runs on each tap; it should hold its screen
  // weakly (kit::weakly), since the bar item lives as long as the screen.
  static void install(kit::NavigationItem& item, double edgeSpace, std::function<void()> tapped,
                      std::optional<kit::Font> titleFont = std::nullopt);
};

}  // namespace mirthly
