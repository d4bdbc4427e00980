#pragma once
// Text with attributes (font, colour, paragraph style) over ranges counted in UTF-16 units, as
// every text length and index of the kit counts them.

#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Color.h"
#include "kit/ui/Font.h"

namespace kit {

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode {
  WordWrapping,
  CharWrapping,
  Clipping,
  TruncatingHead,
  TruncatingTail,
  TruncatingMiddle
};

// A range of UTF-16 units.
struct Range {
  size_t location = 0;
  size_t length = 0;
  size_t end() const { return location + length; }
  friend bool operator==(const Range&, const Range&) = default;
};

struct ParagraphStyle {
  // Extra space between lines (not after the last one).
  double lineSpacing = 0;
  TextAlignment alignment = TextAlignment::Natural;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<ParagraphStyle> paragraphStyle;
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string text, const TextAttributes& attributes = {});

  const std::string& string() const { return text_; }
  // In UTF-16 units.
  size_t length() const { return length_; }

  // Sets the given attributes over `range` (clamped to the text), keeping other attributes.
  void addAttributes(const TextAttributes& attributes, Range range);
  void addFont(const Font& font, Range range);
  void addForegroundColor(Color color, Range range);
  void addParagraphStyle(const ParagraphStyle& style, Range range);
  void append(const AttributedString& other);

  // The attributes in effect at a UTF-16 index.
  TextAttributes attributesAt(size_t index) const;

  struct Span {
    Range range;
    TextAttributes attributes;
    friend bool operator==(const Span&, const Span&) = default;
  };
  // Spans in the order they were set; later ones win where they overlap.
  const std::vector<Span>& spans() const { return spans_; }

  friend bool operator==(const AttributedString&, const AttributedString&) = default;

 private:
  std::string text_;
  size_t length_ = 0;
  std::vector<Span> spans_;
};

// The UTF-8 byte offset of UTF-16 index `units` in `text` (clamped; never inside a character).
size_t utf8OffsetOfUtf16Index(const std::string& text, size_t units);

}  // namespace kit
