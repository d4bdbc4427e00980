#pragma once
// The text a member edits and its caret, the one editing model under the one-line field and the
// multi-line view: typing, deleting on either side of the caret, an input method's composition
// and the caret keys that stay on one line. Indexes are UTF-16 units; the caret stands only
// between grapheme clusters, so no edit or key splits an emoji or a letter from its accent.
//
// Each member edit is first offered to `ask` (the owner's delegate) with its range in the text as
// it is then; `ask` may change the text itself and refuse. What is drawn, where lines go and how
// the text scrolls belong to the owner.

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/TextInput.h"

namespace kit {

class TextModel {
 public:
  // False refuses the edit.
  using ShouldChange = std::function<bool(Range range, const std::string& replacement)>;

  const std::string& text() const { return text_; }
  // In UTF-16 units.
  size_t length() const { return length_; }
  size_t caret() const { return caret_; }
  // The composition in progress; nullopt when none.
  std::optional<Range> markedRange() const { return marked_; }

  // A programmatic change, asked of nobody: the caret goes to the end, a composition ends.
  void setText(std::string text);
  // Clamped to the text and moved back to a character boundary.
  void setCaret(size_t index);

  // Each member edit answers whether the text changed; the caret follows what went in.
  bool replace(Range range, const std::string& replacement, const ShouldChange& ask);
  bool insertText(const std::string& text, const ShouldChange& ask);
  // The whole character before (after) the caret; nothing at the start (end).
  bool deleteBackward(const ShouldChange& ask);
  bool deleteForward(const ShouldChange& ask);
  // Replaces the composition, or starts one at the caret; "" ends it without text.
  bool setMarkedText(const std::string& text, const ShouldChange& ask);
  // Commits the composition as it stands; false when there was none.
  bool unmarkText();
  // Left and Right by a character, LineStart and LineEnd to the ends of the caret's line (between
  // line breaks); Up and Down need the owner's lines and do nothing here. False when the caret
  // stayed.
  bool moveCaret(CaretMove move);

  // A paste made fit for a one-line field: line breaks and the blanks around them at its ends
  // are dropped, a line break inside it becomes a space; empty when nothing is left.
  static std::string oneLinePaste(const std::string& pasted);

 private:
  std::string text_;
  size_t length_ = 0;
  size_t caret_ = 0;
  std::optional<Range> marked_;
};

}  // namespace kit
