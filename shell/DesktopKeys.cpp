/*
 * Carries SDL keyboard, input-method and clipboard events to the app's key window and pasteboard.
 * handleEvent sends key presses through key() to focus moves, edits, caret moves and paste, and
 * sends composition and committed text to KeyboardInput; composing_ holds keys back while a
 * composition is non-empty. start() comes first and links pasteboard changes to the desktop
 * clipboard, while clipboardChanged copies the desktop clipboard into the pasteboard.
 * syncTextInput is called each turn to switch SDL text input with the first responder.
 */
#include "shell/DesktopKeys.h"

#include <string>

#include "kit/ui/Pasteboard.h"
#include "kit/ui/Window.h"
#include "shell/FocusKeys.h"
#include "shell/KeyboardInput.h"

namespace mirthly::shell {

// Clears the handler set in start, so pasteboard changes stop reaching the desktop clipboard once
// the keys are destroyed.
DesktopKeys::~DesktopKeys() { kit::Pasteboard::general().setChangeHandler({}); }

void DesktopKeys::start() {
  // Typing starts when a text input becomes first responder.
  SDL_StopTextInput();
  textInputOn_ = false;

  // The app's copies go to the desktop clipboard; the desktop's arrive with CLIPBOARDUPDATE.
  kit::Pasteboard::general().setChangeHandler([](const std::string& text) {
    char* current = SDL_GetClipboardText();
    // A copy already on the desktop is not set again; this also ends the round trip, since the
    // clipboard update it causes comes back through clipboardChanged and finds the pasteboard
    // equal.
    const bool same = current != nullptr && text == current;
    SDL_free(current);
    if (!same) SDL_SetClipboardText(text.c_str());
  });
  clipboardChanged();
}

void DesktopKeys::handleEvent(const SDL_Event& event, kit::Window* window) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // The input method owns the keys while composing.
      if (window && !composing_) key(event.key, *window);
      break;
    case SDL_TEXTEDITING:
      if (window) {
        // An empty editing string means the composition was cleared, so keys reach key() again.
        composing_ = event.edit.text[0] != '\0';
        KeyboardInput::setMarkedText(*window, event.edit.text);
      }
      break;
    case SDL_TEXTINPUT:
      if (window) {
        composing_ = false;
        KeyboardInput::insertText(*window, event.text.text);
      }
      break;
    case SDL_CLIPBOARDUPDATE:
      clipboardChanged();
      break;
    default:
      break;
  }
}

void DesktopKeys::key(const SDL_KeyboardEvent& event, kit::Window& window) {
  const bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
  const bool shift = (event.keysym.mod & KMOD_SHIFT) != 0;
  switch (event.keysym.sym) {
    case SDLK_ESCAPE:
      FocusKeys::escape(window);
      break;
    case SDLK_TAB:
      FocusKeys::tab(window, shift);
      break;
    case SDLK_BACKSPACE:
      KeyboardInput::deleteBackward(window);
      break;
    case SDLK_DELETE:
      KeyboardInput::deleteForward(window);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      KeyboardInput::pressReturn(window);
      break;
    case SDLK_LEFT:
      KeyboardInput::moveCaret(window, kit::CaretMove::Left);
      break;
    case SDLK_RIGHT:
      KeyboardInput::moveCaret(window, kit::CaretMove::Right);
      break;
    case SDLK_UP:
      KeyboardInput::moveCaret(window, kit::CaretMove::Up);
      break;
    case SDLK_DOWN:
      KeyboardInput::moveCaret(window, kit::CaretMove::Down);
      break;
    case SDLK_HOME:
      KeyboardInput::moveCaret(window, kit::CaretMove::LineStart);
      break;
    case SDLK_END:
      KeyboardInput::moveCaret(window, kit::CaretMove::LineEnd);
      break;
    case SDLK_v:
      if (ctrl) paste(window);
      break;
    case SDLK_INSERT:
      if (shift) paste(window);
      break;
    default:
      break;
  }
}

void DesktopKeys::paste(kit::Window& window) {
  // The desktop's latest copy, in case its change has not arrived as an event yet.
  clipboardChanged();
  KeyboardInput::paste(window);
}

void DesktopKeys::syncTextInput(kit::Window* window) {
  const bool wanted = window && KeyboardInput::textInput(*window) != nullptr;
  // SDL is started or stopped only on a change. Either change also ends any composition, which
  // cannot outlive the input it belonged to.
  if (wanted == textInputOn_) return;
  textInputOn_ = wanted;
  composing_ = false;
  if (wanted) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void DesktopKeys::clipboardChanged() {
  if (SDL_HasClipboardText() != SDL_TRUE) return;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return;
  const std::string copied = text;
  SDL_free(text);
  kit::Pasteboard& pasteboard = kit::Pasteboard::general();
  // An empty clipboard never clears the pasteboard, and an equal string skips setString.
  if (!copied.empty() && pasteboard.string() != copied) pasteboard.setString(copied);
}

}  // namespace mirthly::shell
