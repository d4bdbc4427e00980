/*
 * Lays out and draws a label's text through TextMeasurer, caching layouts in two slots keyed by a
 * content version, the measurer's generation and the box size. Each setter that affects layout
 * calls changed(), which bumps version_ so that cached layouts stop matching, and requests a
 * redraw. sizeThatFits, textRectForBounds, drawingRect and draw all get their layouts from
 * layoutFor, so measuring and drawing at the same width reuse one layout. Drawing centres the
 * layout vertically, lets taller text run past the bottom, and takes its colour from the layer's
 * presented value at the context's time.
 */
#include "kit/ui/Label.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "kit/ui/GraphicsContext.h"

namespace kit {

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

std::shared_ptr<Label> Label::create(const Rect& frame) { return std::make_shared<Label>(frame); }

// Bumping version_ makes both cache slots miss on the next lookup.
void Label::changed() {
  ++version_;
  setNeedsDisplay();
}

void Label::setText(std::string text) {
  // Equal text returns early only when there is no attributed text; plain text replaces attributed
  // text even when the strings match.
  if (text == text_ && !attributed_) return;
  text_ = std::move(text);
  attributed_.reset();
  changed();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  // No equality check is made, so every call invalidates the cached layouts.
  attributed_ = std::move(text);
  text_ = attributed_ ? attributed_->string() : std::string();
  changed();
}

void Label::setFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  changed();
}

void Label::setTextColor(Color color) {
  if (color == textColor_) return;
  recordAnimatedChange(AnimatedProperty::TextColor, textColor_, color);
  textColor_ = color;
  // Only a redraw is requested: colour is not part of the cached layout, so version_ is left
  // alone.
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  changed();
}

void Label::setNumberOfLines(int lines) {
  if (lines == numberOfLines_) return;
  // A negative count becomes 0, which means as many lines as it takes.
  numberOfLines_ = std::max(0, lines);
  changed();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  if (mode == lineBreakMode_) return;
  lineBreakMode_ = mode;
  changed();
}

std::shared_ptr<TextLayout> Label::layoutFor(double width, double maxHeight, int lines) const {
  // A layout built under an older measurer generation is rebuilt even when the label itself has
  // not changed.
  unsigned gen = TextMeasurer::generation();
  for (const Cached& c : cache_) {
    if (c.layout && c.version == version_ && c.generation == gen && c.width == width &&
        c.maxHeight == maxHeight && c.lines == lines) {
      return c.layout;
    }
  }
  TextLayoutParams params;
  // A width or height of 0 or less means unlimited; sizeThatFits passes 0 for single-line labels
  // so they measure at their natural width.
  params.maxWidth = width > 0 ? width : std::numeric_limits<double>::infinity();
  params.maxHeight = maxHeight > 0 ? maxHeight : std::numeric_limits<double>::infinity();
  params.numberOfLines = lines;
  params.lineBreakMode = lineBreakMode_;
  params.alignment = alignment_;
  params.defaultFont = font_;
  auto layout =
      TextMeasurer::current().layout(attributed_ ? *attributed_ : AttributedString(text_), params);
  // Two slots: one for measuring (sizeThatFits) and one for the drawn width.
  Cached& slot = cache_[nextSlot_];
  nextSlot_ = 1 - nextSlot_;
  slot = {version_, gen, width, maxHeight, lines, layout};
  return layout;
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) return {0, 0};
  // A single-line label ignores the proposed width. A measured size of 80.2x20.4 rounds up to
  // 81x21.
  double width = numberOfLines_ == 1 ? 0 : size.width;
  Size s = layoutFor(width, 0, numberOfLines_)->size();
  return {std::ceil(s.width), std::ceil(s.height)};
}

Rect Label::textRectForBounds(const Rect& bounds, int lines) const {
  Size s = layoutFor(bounds.width(), bounds.height(), lines)->size();
  // The height is capped to the bounds and centred: text 20 high in bounds 40 high starts 10 below
  // the top. The width is capped as well.
  double h = std::min(s.height, bounds.height());
  return {bounds.x(), bounds.y() + (bounds.height() - h) / 2, std::min(s.width, bounds.width()), h};
}

Rect Label::drawingRect() const {
  const Rect b = bounds();
  if (text_.empty()) return b;
  // The arguments match those draw() uses, so this reuses the layout draw() caches.
  const Size s = layoutFor(b.width(), b.height(), numberOfLines_)->size();
  // A line taller than the label runs over its bottom, as draw() places it.
  return b.unionWith({b.x(), b.y(), std::max(b.width(), s.width), std::max(b.height(), s.height)});
}

void Label::draw(GraphicsContext& context, const Rect&) {
  if (text_.empty()) return;
  Rect b = bounds();
  auto layout = layoutFor(b.width(), b.height(), numberOfLines_);
  Size s = layout->size();
  // Text taller than the bounds gets offset 0, so it starts at the top and runs past the bottom.
  double y = b.y() + (b.height() - std::min(s.height, b.height())) / 2;
  // The colour is the layer's presented TextColor value at the drawn frame's time, not textColor_
  // read directly.
  Color color = std::get<Color>(
      layer()->presentedValue(AnimatedProperty::TextColor, context.time(), textColor_));
  layout->draw(context.cairo(), {b.x(), y}, b.width(), color);
}

// Only the plain string is dumped, even when the text is attributed.
void Label::dumpProperties(Json& entry) const { entry["text"] = text_; }

}  // namespace kit
