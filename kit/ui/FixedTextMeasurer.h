#pragma once
// Deterministic text metrics for geometry tests: a character below U+0080 (other than a line
// break) is 0.5 x the font size wide, every other character 1.0 x; a line is 1.5 x the largest
// font size on it high. Wrapping breaks at blanks, between wide characters, and inside a word
// only when the word alone is wider than the line. Drawing paints one box per visible character.

#include "kit/ui/TextMeasurer.h"

namespace kit {

class FixedTextMeasurer final : public TextMeasurer {
 public:
  std::shared_ptr<TextLayout> layout(const AttributedString& text,
                                     const TextLayoutParams& params) const override;
  double lineHeight(const Font& font) const override { return 1.5 * font.pointSize; }
};

}  // namespace kit
