#pragma once
// Where the app's own pop-up menus go: over the view of the application window's root screen, so
// that they cover every screen and bar; else over the root screen of `view`'s window; else over
// `view` itself (a screen not yet in a window).

#include <memory>

#include "kit/ui/View.h"

namespace mirthly {

class PopupHost {
 public:
  PopupHost() = delete;

  static std::shared_ptr<kit::View> forView(const std::shared_ptr<kit::View>& view);
  // Adds `popup` on top of the host for `view`; nothing when there is none.
  static void show(const std::shared_ptr<kit::View>& popup, const std::shared_ptr<kit::View>& view);
};

}  // namespace mirthly
