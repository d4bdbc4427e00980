/*
 * Answers caret questions by building the list of grapheme-cluster boundaries in UTF-16 units and
 * binary-searching it. Each call rebuilds the list, so every query costs time linear in the text.
 * Line ends are found by searching the UTF-8 bytes for '\n' and converting the offset back to
 * units.
 */
#include "kit/ui/TextEditing.h"

#include <algorithm>
#include <vector>

#include "kit/foundation/Strings.h"
#include "kit/ui/Pasteboard.h"

namespace kit {

namespace {

// The UTF-16 index of every boundary between clusters, 0 and the length included.
std::vector<size_t> boundaries(const std::string& text) {
  std::vector<size_t> at{0};
  for (const std::string& cluster : graphemeClusters(text)) {
    // For "a" followed by a two-unit emoji the list is {0, 1, 3}.
    at.push_back(at.back() + utf16Length(cluster));
  }
  return at;
}

}  // namespace

size_t TextEditing::previousBoundary(const std::string& text, size_t index) {
  const std::vector<size_t> at = boundaries(text);
  // `lower_bound` finds the first boundary >= index, and the one before it is strictly less. With
  // {0, 1, 3}, index 3 or 2 gives 1, and index 0 gives 0.
  auto it = std::lower_bound(at.begin(), at.end(), index);
  return it == at.begin() ? 0 : *(it - 1);
}

size_t TextEditing::nextBoundary(const std::string& text, size_t index) {
  const std::vector<size_t> at = boundaries(text);
  // `upper_bound` finds the first boundary > index. Index 1 gives 3; an index at or past the end
  // gives the length.
  auto it = std::upper_bound(at.begin(), at.end(), index);
  return it == at.end() ? at.back() : *it;
}

size_t TextEditing::boundaryAtOrBefore(const std::string& text, size_t index) {
  const std::vector<size_t> at = boundaries(text);
  auto it = std::upper_bound(at.begin(), at.end(), index);
  // `at[0]` is 0 and so never exceeds `index`, which means `it` is never `begin()` and `it - 1` is
  // valid. Index 2 gives 1, and index 9 clamps to 3.
  return *(it - 1);
}

size_t TextEditing::lineStart(const std::string& text, size_t index) {
  // A line break is one unit and one byte: count units up to the last one before `index`.
  const std::string before = utf16Prefix(text, index);
  const size_t nl = before.rfind('\n');
  return nl == std::string::npos ? 0 : utf16Length(std::string_view(before).substr(0, nl + 1));
}

size_t TextEditing::lineEnd(const std::string& text, size_t index) {
  const std::string before = utf16Prefix(text, index);
  // The search starts at the byte offset of `index`, so a break at exactly `index` ends this line.
  const size_t nl = text.find('\n', before.size());
  return nl == std::string::npos ? utf16Length(text)
                                 : utf16Length(std::string_view(text).substr(0, nl));
}

std::optional<std::string> TextEditing::pastedText() {
  const std::optional<std::string>& text = Pasteboard::general().string();
  // An empty pasteboard string counts as nothing to paste.
  if (!text || text->empty()) return std::nullopt;
  if (isValidUtf8(*text)) return *text;
  // Text that is not valid UTF-8 goes through UTF-32 and back before it is returned.
  return toUtf8(toUtf32(*text));
}

}  // namespace kit
