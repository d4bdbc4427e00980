/*
 * Keeps text with its UTF-16 length cached and a list of attribute spans appended in order.
 * Lookups fold the spans in that order, so a later span overrides an earlier one only for the
 * attributes it sets. Also maps a UTF-16 index to a UTF-8 byte offset.
 */
#include "kit/ui/AttributedString.h"

#include <algorithm>

#include "kit/foundation/Strings.h"

namespace kit {

AttributedString::AttributedString(std::string text, const TextAttributes& attributes)
    : text_(std::move(text)), length_(utf16Length(text_)) {
  // Empty attributes add no span, so plain text has an empty span list.
  if (attributes != TextAttributes{}) spans_.push_back({{0, length_}, attributes});
}

void AttributedString::addAttributes(const TextAttributes& attributes, Range range) {
  size_t start = std::min(range.location, length_);
  size_t end = std::min(range.end(), length_);
  // A range past the end is dropped; one running past it is clamped: for length 5, {3, 10} becomes
  // {3, 2}. end < start only when location + length wraps around.
  if (range.location > length_ || end < start) return;
  spans_.push_back({{start, end - start}, attributes});
}

void AttributedString::addFont(const Font& font, Range range) {
  TextAttributes a;
  a.font = font;
  addAttributes(a, range);
}

void AttributedString::addForegroundColor(Color color, Range range) {
  TextAttributes a;
  a.foregroundColor = color;
  addAttributes(a, range);
}

void AttributedString::addParagraphStyle(const ParagraphStyle& style, Range range) {
  TextAttributes a;
  a.paragraphStyle = style;
  addAttributes(a, range);
}

void AttributedString::append(const AttributedString& other) {
  size_t offset = length_;
  text_ += other.text_;
  length_ += other.length_;
  // The other string's spans are copied with their locations shifted by this text's old length.
  for (Span s : other.spans_) {
    s.range.location += offset;
    spans_.push_back(s);
  }
}

TextAttributes AttributedString::attributesAt(size_t index) const {
  TextAttributes result;
  for (const Span& s : spans_) {
    bool covers = index >= s.range.location && index < s.range.end();
    // An empty text still has the attributes set over its whole (empty) range.
    if (!covers && !(length_ == 0 && s.range.location == 0)) continue;
    // Each attribute overrides only when set, so a font span does not clear a colour set earlier.
    if (s.attributes.font) result.font = s.attributes.font;
    if (s.attributes.foregroundColor) result.foregroundColor = s.attributes.foregroundColor;
    if (s.attributes.paragraphStyle) result.paragraphStyle = s.attributes.paragraphStyle;
  }
  return result;
}

size_t utf8OffsetOfUtf16Index(const std::string& text, size_t units) {
  size_t i = 0;
  size_t count = 0;
  while (i < text.size() && count < units) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length; continuation or invalid bytes count as one byte and
    // one unit.
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 1;
    // A 4-byte sequence is a surrogate pair, two units: in "a😀b", units 2 returns 1, because the
    // emoji would reach 3.
    size_t u = len == 4 ? 2 : 1;
    if (count + u > units) break;  // would split a surrogate pair
    count += u;
    // Clamped so a sequence cut off at the end of the text does not step past it.
    i = std::min(text.size(), i + len);
  }
  return i;
}

}  // namespace kit
