#pragma once
// Typing into the window's first responder, whichever kind of text input it is: committed text,
// an input method's composition, deletions on either side of the caret, the return key, caret
// moves and paste. Used by the desktop window's keyboard and by the tour's "type" and "return"
// steps.

#include <string>

#include "kit/ui/TextInput.h"

namespace kit {
class View;
class Window;
}  // namespace kit

namespace mirthly::shell {

class KeyboardInput {
 public:
  // The first responder when it takes typing; null otherwise.
  static kit::View* textInput(kit::Window& window);

  // Each answers false when no text input is first responder.
  static bool insertText(kit::Window& window, const std::string& text);
  static bool deleteBackward(kit::Window& window);
  static bool deleteForward(kit::Window& window);
  static bool pressReturn(kit::Window& window);
  static bool moveCaret(kit::Window& window, kit::CaretMove move);
  // The app's pasteboard (which follows the desktop clipboard) at the caret.
  static bool paste(kit::Window& window);
  // The composition in progress ("" ends it without text). Inputs without marked text show
  // nothing until the composition is committed with insertText.
  static bool setMarkedText(kit::Window& window, const std::string& text);
  // Whether a composition is showing in the first responder.
  static bool hasMarkedText(kit::Window& window);
};

}  // namespace mirthly::shell
