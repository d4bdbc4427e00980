#pragma once
// A one-line text input. A tap makes it first responder (the keyboard shows) and puts the caret
// at the character boundary nearest to it. Typed and pasted text, deletions, caret moves and the
// return key come through its TextInput operations (from the desktop shell's keyboard, the drawn
// keyboard or a test's touch driver) and act at the caret on its TextModel. Each edit is offered
// to the delegate first with its range in UTF-16 units. It holds one line: a paste loses the line
// breaks at its ends and has those inside it turned into spaces. Text wider than the field
// scrolls sideways while it edits so that the caret stays in sight.

#include <memory>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Control.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/TextInputTraits.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/TextModel.h"

namespace kit {

class TextField;

// Posted with the field as object after every member edit.
inline constexpr const char* TextFieldTextDidChangeNotification =
    "TextFieldTextDidChangeNotification";

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& /*field*/) { return true; }
  virtual void textFieldDidBeginEditing(TextField& /*field*/) {}
  virtual bool textFieldShouldEndEditing(TextField& /*field*/) { return true; }
  virtual void textFieldDidEndEditing(TextField& /*field*/) {}
  // `range` in UTF-16 units of the current text; false refuses the edit.
  virtual bool shouldChangeCharactersInRange(TextField& /*field*/, Range /*range*/,
                                             const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldReturn(TextField& /*field*/) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

class TextField : public Control, public TextInput {
 public:
  explicit TextField(const Rect& frame = {});
  static std::shared_ptr<TextField> create(const Rect& frame = {});

  const std::string& text() const { return model_.text(); }
  // A programmatic change: the delegate is not asked. The caret goes to the end.
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  KeyboardType keyboardType() const override { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const override { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isEditing() const { return editing_; }
  // The caret: a range of length 0 at a UTF-16 index between characters (selections are not
  // made). Setting it clamps the location to the text and moves it back to a boundary.
  Range selectedRange() const { return {model_.caret(), 0}; }
  void setSelectedRange(Range range);

  // --- Typing (while first responder; ignored otherwise) ---
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  void deleteForward() override;
  // The return key: asks textFieldShouldReturn, then sends editing-did-end-on-exit.
  void pressReturn() override;
  // Left and Right by a character, LineStart and LineEnd to the ends; Up and Down do nothing.
  void moveCaret(CaretMove move) override;
  // The pasteboard's text as one line (see above), then as typed; a paste that was only line
  // breaks puts in nothing.
  void paste() override;

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool usesKeyboard() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void touchesEnded(const TouchSet& touches) override;

  // The rectangle text and placeholder are drawn in.
  virtual Rect textRectForBounds(const Rect& bounds) const;
  // The caret as drawn, in the field's bounds: 2 points wide, centred on its boundary, a line
  // high. While it edits it lies within textRectForBounds.
  Rect caretRect() const;
  void draw(GraphicsContext& context, const Rect& rect) override;
  void dumpProperties(Json& entry) const override;

  // The text as shown: bullets for secure entry.
  std::string displayedText() const;

 private:
  // Offers the edit to the delegate; after a change, tells the targets and observers.
  TextModel::ShouldChange ask();
  void didChange();
  // The shown text laid out on its line, and where its top-left lies in the bounds (scrolled so
  // that the caret is in sight while it edits).
  struct ShownText {
    std::shared_ptr<TextLayout> layout;
    Point origin;
    bool placeholder = false;
    // Wider than the field, and scrolled to show the caret.
    bool scrolled = false;
  };
  ShownText shownText() const;
  // The caret's index in the shown text (one bullet per character when secure) and back.
  size_t shownIndex(size_t index) const;
  size_t textIndex(size_t shownIndex) const;
  TextModel model_;
  std::string placeholder_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  bool secure_ = false;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
  // How far the text is scrolled left (points); kept while it edits so that the caret neither
  // jumps nor leaves the field.
  mutable double scrollX_ = 0;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace kit
