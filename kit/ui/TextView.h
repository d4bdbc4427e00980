#pragma once
// A multi-line text input. Like TextField it edits a TextModel while first responder and offers
// each edit to its delegate first (UTF-16 ranges); textViewDidChange follows member edits only,
// never programmatic setText. Typing, deleting, compositions and paste act at the caret, which a
// tap on the view (the first one too) puts at the nearest character boundary and the caret keys
// move; setting the text puts it at the end. An input method's composition shows as marked text
// until it is committed or cancelled. It is a scroll view: its content is the text, a finger drags
// it, and while the member types or moves the caret the caret is scrolled into view.

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/ParagraphLayouts.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/TextInputTraits.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/TextModel.h"

namespace kit {

class TextView;

// Posted with the text view as object after every member edit.
inline constexpr const char* TextViewTextDidChangeNotification =
    "TextViewTextDidChangeNotification";

class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(TextView& /*view*/) { return true; }
  virtual void textViewDidBeginEditing(TextView& /*view*/) {}
  virtual bool textViewShouldEndEditing(TextView& /*view*/) { return true; }
  virtual void textViewDidEndEditing(TextView& /*view*/) {}
  // `range` in UTF-16 units; false refuses the edit.
  virtual bool shouldChangeTextInRange(TextView& /*view*/, Range /*range*/,
                                       const std::string& /*text*/) {
    return true;
  }
  virtual void textViewDidChange(TextView& /*view*/) {}
};

class TextView : public ScrollView, public TextInput {
 public:
  explicit TextView(const Rect& frame = {});
  static std::shared_ptr<TextView> create(const Rect& frame = {});

  const std::string& text() const { return model_.text(); }
  void setText(std::string text);
  // System 12 by default.
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  ReturnKeyType returnKeyType() const override { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  KeyboardType keyboardType() const override { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }

  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The caret (selections are not made): a range of length 0 at a UTF-16 index between
  // characters. Setting it clamps the location to the text and moves it back to a boundary.
  Range selectedRange() const { return {model_.caret(), 0}; }
  void setSelectedRange(Range range);
  // The caret as drawn, in content coordinates: 2 points wide, centred on the boundary, as high
  // as its line.
  Rect caretRect() const;

  // --- Typing (while first responder) ---
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  void deleteForward() override;
  // The return key inserts a line break (the delegate may refuse it and act instead).
  void pressReturn() override;
  // True while the change offered to the delegate is the return key's line break; a line break
  // typed or pasted as text is not one.
  bool isReturnKeyChange() const { return returnKeyChange_; }
  void moveCaret(CaretMove move) override;
  void paste() override;
  // An input method's composition: replaces the current marked text, or starts one at the caret.
  void setMarkedText(const std::string& text);
  // Commits the marked text as typed.
  void unmarkText();
  // The composition in progress, in UTF-16 units; nullopt when none.
  std::optional<Range> markedTextRange() const { return model_.markedRange(); }

  bool canBecomeFirstResponder() const override { return editable_; }
  bool usesKeyboard() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void touchesEnded(const TouchSet& touches) override;

  void draw(GraphicsContext& context, const Rect& rect) override;
  void dumpProperties(Json& entry) const override;

 protected:
  void boundsSizeDidChange(Size oldSize) override;

 private:
  TextLayoutParams layoutParams() const;
  // The text laid out at the view's width, brought up to date when the text, font or width
  // changed.
  const ParagraphLayouts& textLayout() const;
  void caretMoved(size_t index);
  TextModel::ShouldChange ask();
  // After every change of the text: its size and drawing follow.
  void textChanged();
  void didChange();
  // The content is as tall as the text and its margins, never less than the view.
  void updateContentSize();
  void scrollToCaret();
  TextModel model_;
  Font font_ = Font::systemFont(12);
  Color textColor_ = Color::black();
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  KeyboardType keyboardType_ = KeyboardType::Default;
  bool editable_ = true;
  bool editing_ = false;
  bool returnKeyChange_ = false;
  std::weak_ptr<TextViewDelegate> delegate_;
  mutable ParagraphLayouts layouts_;
  // False once the text changed after the layouts were made.
  mutable bool textLaidOut_ = false;
};

using TextViewPtr = std::shared_ptr<TextView>;

}  // namespace kit
