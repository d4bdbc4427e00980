#pragma once
// The desktop keys that move the keyboard's focus rather than edit text: Escape resigns the
// active text input (the keyboard goes); Tab and Shift + Tab make the next or previous text input
// of the front screen active, in their order on screen (top to bottom, then left to right). A
// text view takes no Tab character: Tab leaves it for the next input, if there is one. Without
// an active input, Tab starts at the first and Shift + Tab at the last.

#include <memory>
#include <vector>

namespace kit {
class View;
class Window;
}  // namespace kit

namespace mirthly::shell {

class FocusKeys {
 public:
  FocusKeys() = delete;

  static void escape(kit::Window& window);
  static void tab(kit::Window& window, bool backward);

  // The text inputs of the front screen that can become active, in their order on screen.
  static std::vector<std::shared_ptr<kit::View>> textInputs(kit::Window& window);
};

}  // namespace mirthly::shell
