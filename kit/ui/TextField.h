#pragma once
// A one-line text input. A tap makes it first responder (the keyboard shows); typed text,
// deletions and the return key come through insertText / deleteBackward / pressReturn (from
// the desktop shell's keyboard or a test's touch driver). Each edit is offered to the delegate
// first with its range in UTF-16 units, as in the original.

#include <memory>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Control.h"
#include "kit/ui/TextInputTraits.h"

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

class TextField : public Control {
 public:
  explicit TextField(const Rect& frame = {});
  static std::shared_ptr<TextField> create(const Rect& frame = {});

  const std::string& text() const { return text_; }
  // A programmatic change: the delegate is not asked.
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
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isEditing() const { return editing_; }

  // --- Typing (while first responder; ignored otherwise) ---
  void insertText(const std::string& text);
  // Removes the last character (a whole emoji or other cluster).
  void deleteBackward();
  // The return key: asks textFieldShouldReturn, then sends editing-did-end-on-exit.
  void pressReturn();

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool usesKeyboard() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void touchesEnded(const TouchSet& touches) override;

  // The rectangle text and placeholder are drawn in.
  virtual Rect textRectForBounds(const Rect& bounds) const;
  void draw(GraphicsContext& context, const Rect& rect) override;
  void dumpProperties(Json& entry) const override;

  // The text as shown: bullets for secure entry.
  std::string displayedText() const;

 private:
  void replace(Range range, const std::string& replacement);
  std::string text_;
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
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace kit
