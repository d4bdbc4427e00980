#pragma once
// What a keyboard does to the text input that is first responder, whichever kind it is (a
// one-line field or a text view): typing, deleting on either side of the caret, the return key,
// moving the caret and pasting. The desktop's keyboard, the drawn keyboard and the tests' touch
// driver all type through it. Each does nothing while the input is not editing.

#include <string>

#include "kit/ui/TextInputTraits.h"

namespace kit {

class View;

// Where a caret key moves the caret: by one character, one line up or down (text views only;
// a one-line field stays), or to the start or end of its line.
enum class CaretMove { Left, Right, Up, Down, LineStart, LineEnd };

class TextInput {
 public:
  virtual ~TextInput() = default;

  // `text` at the caret, offered to the delegate like any member edit; the caret follows it.
  virtual void insertText(const std::string& text) = 0;
  // The character before the caret (a whole emoji or other cluster).
  virtual void deleteBackward() = 0;
  // The character after the caret.
  virtual void deleteForward() = 0;
  virtual void pressReturn() = 0;
  virtual void moveCaret(CaretMove move) = 0;
  // The general pasteboard's text at the caret, offered to the delegate whole, as typed text
  // is: a line break in it is text, never the return key.
  virtual void paste() = 0;
  virtual ReturnKeyType returnKeyType() const = 0;
  // Which keys the drawn keyboard shows for it.
  virtual KeyboardType keyboardType() const = 0;

  // `view` as a text input; null when it is none.
  static TextInput* of(View* view);
};

}  // namespace kit
