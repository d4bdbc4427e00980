#include "shell/KeyboardInput.h"

#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

namespace mirthly::shell {

kit::View* KeyboardInput::textInput(kit::Window& window) {
  const std::shared_ptr<kit::View> responder = window.firstResponder();
  if (!responder || !responder->usesKeyboard()) return nullptr;
  return responder.get();
}

bool KeyboardInput::insertText(kit::Window& window, const std::string& text) {
  kit::View* input = textInput(window);
  if (auto* field = dynamic_cast<kit::TextField*>(input)) {
    field->insertText(text);
    return true;
  }
  if (auto* view = dynamic_cast<kit::TextView*>(input)) {
    if (view->markedTextRange()) {
      // The committed text takes the composition's place.
      view->setMarkedText(text);
      view->unmarkText();
    } else {
      view->insertText(text);
    }
    return true;
  }
  return false;
}

bool KeyboardInput::deleteBackward(kit::Window& window) {
  kit::View* input = textInput(window);
  if (auto* field = dynamic_cast<kit::TextField*>(input)) {
    field->deleteBackward();
    return true;
  }
  if (auto* view = dynamic_cast<kit::TextView*>(input)) {
    view->deleteBackward();
    return true;
  }
  return false;
}

bool KeyboardInput::pressReturn(kit::Window& window) {
  kit::View* input = textInput(window);
  if (auto* field = dynamic_cast<kit::TextField*>(input)) {
    field->pressReturn();
    return true;
  }
  if (auto* view = dynamic_cast<kit::TextView*>(input)) {
    view->pressReturn();
    return true;
  }
  return false;
}

bool KeyboardInput::setMarkedText(kit::Window& window, const std::string& text) {
  kit::View* input = textInput(window);
  if (auto* view = dynamic_cast<kit::TextView*>(input)) {
    view->setMarkedText(text);
    if (text.empty()) view->unmarkText();
    return true;
  }
  return input != nullptr;
}

bool KeyboardInput::hasMarkedText(kit::Window& window) {
  auto* view = dynamic_cast<kit::TextView*>(textInput(window));
  return view != nullptr && view->markedTextRange().has_value();
}

}  // namespace mirthly::shell
