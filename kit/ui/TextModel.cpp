/*
 * Keeps the text as UTF-8 with its UTF-16 length cached, a caret in UTF-16 units, and an optional
 * marked range. Every edit goes through `replace`, which asks the callback, splices the bytes and
 * puts the caret after the replacement. Deletions and caret moves use TextEditing's cluster
 * boundaries, so the caret stays between clusters.
 */
#include "kit/ui/TextModel.h"

#include <algorithm>

#include "kit/foundation/Strings.h"
#include "kit/ui/TextEditing.h"

namespace kit {

void TextModel::setText(std::string text) {
  text_ = std::move(text);
  // `setText` moves the caret to the end and drops any marked range.
  length_ = utf16Length(text_);
  caret_ = length_;
  marked_.reset();
}

void TextModel::setCaret(size_t index) { caret_ = TextEditing::boundaryAtOrBefore(text_, index); }

bool TextModel::replace(Range range, const std::string& replacement, const ShouldChange& ask) {
  // A null callback allows every edit.
  if (ask && !ask(range, replacement)) return false;
  // The range as asked, in the text as it is now (the delegate may have changed it).
  const size_t from = utf8OffsetOfUtf16Index(text_, range.location);
  const size_t to = utf8OffsetOfUtf16Index(text_, range.end());
  text_.replace(from, to - from, replacement);
  length_ = utf16Length(text_);
  // The `min` keeps the caret within the new length.
  caret_ = std::min(range.location + utf16Length(replacement), length_);
  return true;
}

bool TextModel::insertText(const std::string& text, const ShouldChange& ask) {
  // Inserting nothing is no change, and the delegate is not asked.
  if (text.empty()) return false;
  return replace({caret_, 0}, text, ask);
}

bool TextModel::deleteBackward(const ShouldChange& ask) {
  if (caret_ == 0) return false;
  // In "a👍" with the caret at 3, `from` is 1 and the range {1, 2} removes both units of the emoji.
  const size_t from = TextEditing::previousBoundary(text_, caret_);
  return replace({from, caret_ - from}, "", ask);
}

bool TextModel::deleteForward(const ShouldChange& ask) {
  const size_t to = TextEditing::nextBoundary(text_, caret_);
  // At the end `nextBoundary` returns the length, which equals the caret, so nothing is deleted.
  if (to == caret_) return false;
  return replace({caret_, to - caret_}, "", ask);
}

bool TextModel::setMarkedText(const std::string& text, const ShouldChange& ask) {
  // New marked text replaces the old marked range or goes in at the caret. Afterwards it is the
  // new marked range, and empty text clears the marking.
  const Range range = marked_ ? *marked_ : Range{caret_, 0};
  if (!replace(range, text, ask)) return false;
  if (text.empty()) {
    marked_.reset();
  } else {
    marked_ = Range{range.location, utf16Length(text)};
  }
  return true;
}

bool TextModel::unmarkText() {
  if (!marked_) return false;
  marked_.reset();
  return true;
}

bool TextModel::moveCaret(CaretMove move) {
  const size_t was = caret_;
  switch (move) {
    case CaretMove::Left:
      caret_ = TextEditing::previousBoundary(text_, caret_);
      break;
    case CaretMove::Right:
      caret_ = TextEditing::nextBoundary(text_, caret_);
      break;
    case CaretMove::LineStart:
      caret_ = TextEditing::lineStart(text_, caret_);
      break;
    case CaretMove::LineEnd:
      caret_ = TextEditing::lineEnd(text_, caret_);
      break;
    case CaretMove::Up:
    case CaretMove::Down:
      break;
  }
  // Up and Down never move the caret, so they always report false.
  return caret_ != was;
}

std::string TextModel::oneLinePaste(const std::string& pasted) {
  auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  // The ends: a run of blanks and line breaks goes when it holds a line break; blanks alone are
  // text.
  size_t begin = 0;
  size_t end = pasted.size();
  size_t i = 0;
  while (i < end && (isBlank(pasted[i]) || isBreak(pasted[i]))) {
    // `begin` moves past each break. For "  \n  x" it stops at 3, and the skip below takes it to
    // 5, giving "x". "  x" has no break and keeps its blanks.
    if (isBreak(pasted[i++])) begin = i;
  }
  if (begin > 0) {
    while (begin < end && isBlank(pasted[begin])) ++begin;
  }
  size_t j = end;
  bool trailingBreak = false;
  // For "x \n" this stops at 1, and the break cuts the tail, giving "x"; "x  " keeps its blanks.
  while (j > begin && (isBlank(pasted[j - 1]) || isBreak(pasted[j - 1]))) {
    if (isBreak(pasted[--j])) trailingBreak = true;
  }
  if (trailingBreak) end = j;
  // Inside: a line break (CR LF counts as one) becomes a space.
  std::string line;
  line.reserve(end - begin);
  for (size_t k = begin; k < end; ++k) {
    // In CR LF only the LF becomes a space, so "a\r\nb" gives "a b".
    if (pasted[k] == '\r' && k + 1 < end && pasted[k + 1] == '\n') continue;
    line += isBreak(pasted[k]) ? ' ' : pasted[k];
  }
  return line;
}

}  // namespace kit
