/*
 * Routes typing from the desktop window and from tours to the window's first responder, but only
 * when it reports that it uses the keyboard. Most edits go through withInput, which adapts that
 * responder with kit::TextInput::of and runs one action. Text views also get input-method
 * composition through their marked text, and committed text replaces a composition shown there.
 */
#include "shell/KeyboardInput.h"

#include <functional>

#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

namespace mirthly::shell {

namespace {

bool withInput(kit::Window& window, const std::function<void(kit::TextInput&)>& action) {
  // Held while it acts: an edit may make it resign, and its screen let it go.
  const std::shared_ptr<kit::View> responder = window.firstResponder();
  kit::TextInput* input = kit::TextInput::of(KeyboardInput::textInput(window));
  // A responder that uses the keyboard but has no TextInput adapter still answers false.
  if (!input) return false;
  action(*input);
  return true;
}

}  // namespace

kit::View* KeyboardInput::textInput(kit::Window& window) {
  const std::shared_ptr<kit::View> responder = window.firstResponder();
  if (!responder || !responder->usesKeyboard()) return nullptr;
  return responder.get();
}

bool KeyboardInput::insertText(kit::Window& window, const std::string& text) {
  // While a composition is showing, the text first replaces it as marked text and unmarking then
  // commits it, instead of inserting beside it.
  if (auto* view = dynamic_cast<kit::TextView*>(textInput(window));
      view && view->markedTextRange()) {
    // The committed text takes the composition's place.
    view->setMarkedText(text);
    view->unmarkText();
    return true;
  }
  return withInput(window, [&](kit::TextInput& input) { input.insertText(text); });
}

bool KeyboardInput::deleteBackward(kit::Window& window) {
  return withInput(window, [](kit::TextInput& input) { input.deleteBackward(); });
}

bool KeyboardInput::deleteForward(kit::Window& window) {
  return withInput(window, [](kit::TextInput& input) { input.deleteForward(); });
}

bool KeyboardInput::pressReturn(kit::Window& window) {
  return withInput(window, [](kit::TextInput& input) { input.pressReturn(); });
}

bool KeyboardInput::moveCaret(kit::Window& window, kit::CaretMove move) {
  return withInput(window, [move](kit::TextInput& input) { input.moveCaret(move); });
}

bool KeyboardInput::paste(kit::Window& window) {
  return withInput(window, [](kit::TextInput& input) { input.paste(); });
}

bool KeyboardInput::setMarkedText(kit::Window& window, const std::string& text) {
  kit::View* input = textInput(window);
  if (auto* view = dynamic_cast<kit::TextView*>(input)) {
    view->setMarkedText(text);
    // Empty text clears the composition and ends it.
    if (text.empty()) view->unmarkText();
    return true;
  }
  // Other inputs accept the call but show nothing; the answer is true only when one is first
  // responder.
  return input != nullptr;
}

bool KeyboardInput::hasMarkedText(kit::Window& window) {
  auto* view = dynamic_cast<kit::TextView*>(textInput(window));
  return view != nullptr && view->markedTextRange().has_value();
}

}  // namespace mirthly::shell
