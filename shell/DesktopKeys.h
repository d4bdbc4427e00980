#pragma once
// The desktop keyboard and clipboard for the app. Typed text, input-method compositions,
// Backspace, Delete, Return and the caret keys (arrows, Home, End) go to the first responder;
// Ctrl + V and Shift + Insert paste there; Escape, Tab and Shift + Tab move the focus between
// text inputs (FocusKeys). While a composition is under way the input method owns the keys.
// Typing is on exactly while a text input is first responder. The desktop clipboard and the
// app's pasteboard follow each other.

#include <SDL.h>

namespace kit {
class Window;
}

namespace mirthly::shell {

class DesktopKeys {
 public:
  DesktopKeys() = default;
  ~DesktopKeys();
  DesktopKeys(const DesktopKeys&) = delete;
  DesktopKeys& operator=(const DesktopKeys&) = delete;

  // Typing off until a text input becomes first responder; the clipboard and the pasteboard
  // joined, the desktop's current copy taken.
  void start();
  // A key, text, composition or clipboard event for `window` (the key window, if any).
  void handleEvent(const SDL_Event& event, kit::Window* window);
  // Typing on or off as the window's first responder takes it or not.
  void syncTextInput(kit::Window* window);

 private:
  void key(const SDL_KeyboardEvent& event, kit::Window& window);
  void paste(kit::Window& window);
  void clipboardChanged();

  bool textInputOn_ = false;
  bool composing_ = false;
};

}  // namespace mirthly::shell
