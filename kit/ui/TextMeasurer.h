#pragma once
// Measures and lays out text. Two implementations stand behind this interface: pango (the real
// one, which also draws) and fixed metrics (deterministic numbers for geometry tests: narrow
// characters are half the font size wide, others the full size, lines 1.5 x the size high).
//
// A TextLayout is what a label keeps: measuring and drawing use the same layout, so what was
// measured is what is drawn.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <cairo.h>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"

namespace kit {

struct TextLayoutParams {
  // Wrapping width; infinity (or <= 0) lays out without wrapping.
  double maxWidth = std::numeric_limits<double>::infinity();
  // Lines that do not fit entirely within this height are left out (one line always stays).
  double maxHeight = std::numeric_limits<double>::infinity();
  // 0: as many lines as it takes.
  int numberOfLines = 0;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
  TextAlignment alignment = TextAlignment::Left;
  // For runs without a font of their own.
  Font defaultFont = Font::systemFont(17);
  // Extra space between lines when no paragraph style sets it.
  double lineSpacing = 0;

  friend bool operator==(const TextLayoutParams&, const TextLayoutParams&) = default;
};

struct TextLine {
  // Its first unit and the top of its line box.
  size_t start = 0;
  double top = 0;
};

class TextLayout {
 public:
  virtual ~TextLayout() = default;
  // Width of the widest line and height of the lines kept, unrounded.
  virtual Size size() const = 0;
  virtual int lineCount() const = 0;
  // Draws with the top-left of the text at `origin`; `width` is the box that alignment works
  // in. Runs without a colour of their own use `color`.
  virtual void draw(cairo_t* cr, Point origin, double width, Color color) const = 0;

  // Positions in the text as laid out, left-aligned with its top-left at (0, 0); indexes are
  // UTF-16 units of the text, clamped to it.
  // The caret before unit `index`: its x, and the top and height of its line (width 0). At a
  // line that wrapped, the boundary belongs to the next line's start.
  virtual Rect caretRect(size_t index) const = 0;
  // The character boundary nearest to `point`: on the line under it (the first or last when
  // above or below the text), before or after the character under it, whichever is nearer.
  virtual size_t indexAt(Point point) const = 0;
  // The box of the character starting at unit `index` (its advance by its line's height); an
  // empty rectangle at the caret when no character starts there.
  virtual Rect characterRect(size_t index) const = 0;
  // The lines kept, in order (none for an empty text).
  virtual std::vector<TextLine> lines() const = 0;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual std::shared_ptr<TextLayout> layout(const AttributedString& text,
                                             const TextLayoutParams& params) const = 0;
  virtual double lineHeight(const Font& font) const = 0;

  Size measure(const AttributedString& text, const TextLayoutParams& params) const {
    return layout(text, params)->size();
  }
  // Plain text in one font within `maxSize`, wrapping at words (bounding rect with line
  // fragment origin).
  Size measure(const std::string& text, const Font& font, Size maxSize) const;

  // The measurer views use: pango unless a test installed another one.
  static const TextMeasurer& current();
  // Installs `measurer` (null restores pango). Bumps generation().
  static void setCurrent(std::shared_ptr<const TextMeasurer> measurer);
  // Changes whenever the current measurer changes (labels drop cached layouts).
  static unsigned generation();

  static std::shared_ptr<const TextMeasurer> pango();
  static std::shared_ptr<const TextMeasurer> fixed();
};

// Installs the fixed-metrics measurer for the lifetime of the object (tests).
class ScopedFixedTextMetrics {
 public:
  ScopedFixedTextMetrics();
  ~ScopedFixedTextMetrics();
  ScopedFixedTextMetrics(const ScopedFixedTextMetrics&) = delete;
  ScopedFixedTextMetrics& operator=(const ScopedFixedTextMetrics&) = delete;
};

}  // namespace kit
