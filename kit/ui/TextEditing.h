#pragma once
// Where a caret may stand in a text and where the caret keys take it, in UTF-16 units: only
// between grapheme clusters, so no key ever splits an emoji, a flag or a letter from its accent.
// Also the pasteboard's text made fit for a text input.

#include <optional>
#include <string>

namespace kit {

class TextEditing {
 public:
  TextEditing() = delete;

  // The boundary before the cluster that ends at or contains `index` (0 at the start).
  static size_t previousBoundary(const std::string& text, size_t index);
  // The boundary after the cluster that starts at or contains `index` (the length at the end).
  static size_t nextBoundary(const std::string& text, size_t index);
  // `index` clamped to the text and moved back to a boundary.
  static size_t boundaryAtOrBefore(const std::string& text, size_t index);
  // The start and end of the line (between line breaks) that holds `index`.
  static size_t lineStart(const std::string& text, size_t index);
  static size_t lineEnd(const std::string& text, size_t index);

  // The general pasteboard's text, when it holds any; bytes that are no UTF-8 (a desktop
  // program may put anything there) come as U+FFFD.
  static std::optional<std::string> pastedText();
};

}  // namespace kit
