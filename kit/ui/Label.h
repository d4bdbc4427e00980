#pragma once
// A view that shows text: plain or attributed, one font and colour, alignment, a number of
// lines and a line-break mode. The text is centred vertically in the bounds.
// Measuring (sizeThatFits) and drawing share one cached layout per width.

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/View.h"

namespace kit {

class Label : public View {
 public:
  explicit Label(const Rect& frame = {});
  static std::shared_ptr<Label> create(const Rect& frame = {});

  const std::string& text() const { return text_; }
  // Replaces any attributed text.
  void setText(std::string text);
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  // The label's text becomes the attributed text's string.
  void setAttributedText(std::optional<AttributedString> text);

  // System font 17 by default.
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  // Black by default; animatable.
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // 1 by default; 0 means as many as it takes.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  // Tail truncation by default.
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);

  // The text's size within `size` (width only limits multi-line labels), rounded up.
  Size sizeThatFits(Size size) const override;
  // Where the text is drawn inside `bounds`: its measured size, centred vertically.
  virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
  void draw(GraphicsContext& context, const Rect& rect) override;
  Rect drawingRect() const override;
  void dumpProperties(Json& entry) const override;

  // The layout for a box `width` wide (and `maxHeight` high), cached while nothing changes.
  std::shared_ptr<TextLayout> layoutFor(double width, double maxHeight, int lines) const;

 private:
  void changed();
  std::string text_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;

  struct Cached {
    unsigned version = 0;
    unsigned generation = 0;
    double width = -1;
    double maxHeight = -1;
    int lines = -1;
    std::shared_ptr<TextLayout> layout;
  };
  unsigned version_ = 1;
  mutable Cached cache_[2];
  mutable int nextSlot_ = 0;
};

using LabelPtr = std::shared_ptr<Label>;

}  // namespace kit
