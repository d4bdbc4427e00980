/*
 * Lays out an attributed string with fixed, predictable metrics and answers caret, hit-test, line
 * and drawing queries from that layout. The constructor turns each character into a Glyph that
 * carries its width, font size, optional colour and UTF-16 offset. layoutLines then splits the
 * glyphs into Lines. The constructor drops lines past numberOfLines or maxHeight, gives each kept
 * line its top, and sums the layout's width and height. Every query walks lines_ and their glyphs,
 * so the glyphs' UTF-16 indexes are the link between string offsets and positions.
 */
#include "kit/ui/FixedTextMeasurer.h"

#include <algorithm>

#include "kit/foundation/Strings.h"

namespace kit {

namespace {

struct Glyph {
  char32_t c;
  double width;
  double size;
  Color color;
  bool hasColor;
  size_t index;  // UTF-16 units before it
};

struct Line {
  std::vector<Glyph> glyphs;
  double width = 0;  // without trailing blanks
  double height = 0;
  double top = 0;
  // UTF-16 indexes of its first character and of the boundary after its last.
  size_t start = 0;
  size_t end = 0;
};

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }
bool isNarrow(char32_t c) { return c < 0x80; }

class FixedTextLayout final : public TextLayout {
 public:
  FixedTextLayout(const AttributedString& text, const TextLayoutParams& params) {
    std::u32string chars = toUtf32(text.string());
    std::vector<Glyph> glyphs;
    size_t utf16 = 0;
    double spacing = params.lineSpacing;
    for (char32_t c : chars) {
      TextAttributes a = text.attributesAt(utf16);
      // Only the paragraph style at offset 0 counts, and it replaces params.lineSpacing for the
      // whole layout.
      if (utf16 == 0 && a.paragraphStyle) spacing = a.paragraphStyle->lineSpacing;
      Font f = a.font.value_or(params.defaultFont);
      // A narrow character at 17 pt is 8.5 wide and a wide one is 17. A line break has no width
      // but still gets a glyph, so it has an index.
      double w = (c == U'\n') ? 0 : (isNarrow(c) ? 0.5 : 1.0) * f.pointSize;
      glyphs.push_back({c, w, f.pointSize, a.foregroundColor.value_or(Color{}),
                        a.foregroundColor.has_value(), utf16});
      // A character above U+FFFF takes two UTF-16 units, so glyph indexes stay in the string's own
      // offsets.
      utf16 += c > 0xFFFF ? 2 : 1;
    }
    double maxWidth =
        (params.maxWidth > 0) ? params.maxWidth : std::numeric_limits<double>::infinity();
    // A single clipped line is laid out without a width limit, and its reported width is clamped
    // to maxWidth further down.
    bool wrap = std::isfinite(maxWidth) &&
                !(params.numberOfLines == 1 && params.lineBreakMode == LineBreakMode::Clipping);
    layoutLines(glyphs, wrap ? maxWidth : std::numeric_limits<double>::infinity(), params);

    size_t keep = lines_.size();
    if (params.numberOfLines > 0) keep = std::min(keep, size_t(params.numberOfLines));
    double y = 0;
    size_t fit = 0;
    for (size_t i = 0; i < keep; ++i) {
      double bottom = y + lines_[i].height;
      if (i > 0 && bottom > params.maxHeight + 0.001) break;
      fit = i + 1;
      y = bottom + spacing;
    }
    lines_.resize(fit);
    spacing_ = spacing;
    defaultHeight_ = 1.5 * params.defaultFont.pointSize;
    y = 0;
    for (Line& line : lines_) {
      line.top = y;
      y += line.height + spacing;
    }
    for (const Line& l : lines_) width_ = std::max(width_, std::min(l.width, maxWidth));
    height_ = 0;
    for (size_t i = 0; i < lines_.size(); ++i) height_ += lines_[i].height + (i ? spacing : 0);
    // layoutLines gives empty text one empty line, so that line is cleared here, and caretRect
    // falls back to defaultHeight_.
    if (chars.empty()) {
      lines_.clear();
      width_ = height_ = 0;
    }
  }

  Size size() const override { return {width_, height_}; }
  int lineCount() const override { return static_cast<int>(lines_.size()); }

  Rect caretRect(size_t index) const override {
    if (lines_.empty()) return {0, 0, 0, defaultHeight_};
    const Line& line = lineOf(index);
    double x = 0;
    for (const Glyph& g : line.glyphs) {
      // x sums the glyphs before `index`. An index past the last glyph gets the full width,
      // trailing blanks included.
      if (g.index >= index) break;
      x += g.width;
    }
    return {x, line.top, 0, line.height};
  }

  size_t indexAt(Point point) const override {
    if (lines_.empty()) return 0;
    const Line* line = &lines_.back();
    for (const Line& l : lines_) {
      // A point below every line falls on the last line.
      if (point.y < l.top + l.height) {
        line = &l;
        break;
      }
    }
    double x = 0;
    for (const Glyph& g : line->glyphs) {
      // A hit snaps to the nearer boundary: with 8.5-wide glyphs, x = 5 is past the first glyph's
      // midpoint (4.25), so it returns the second glyph's index.
      if (point.x < x + g.width / 2) return g.index;
      x += g.width;
    }
    return line->end;
  }

  Rect characterRect(size_t index) const override {
    if (lines_.empty()) return caretRect(index);
    const Line& line = lineOf(index);
    double x = 0;
    for (const Glyph& g : line.glyphs) {
      if (g.index == index) return {x, line.top, g.width, line.height};
      x += g.width;
    }
    // An index with no glyph on its line, such as the end of the text, gets a zero-width caret
    // instead.
    return caretRect(index);
  }

  std::vector<TextLine> lines() const override {
    std::vector<TextLine> lines;
    for (const Line& line : lines_) lines.push_back({line.start, line.top});
    return lines;
  }

  void draw(cairo_t* cr, Point origin, double width, Color color) const override {
    double y = origin.y;
    for (const Line& line : lines_) {
      double x = origin.x;
      // Alignment uses the width without trailing blanks, so blanks hanging at a line end don't
      // shift it.
      if (alignment_ == TextAlignment::Center) x += (width - line.width) / 2;
      if (alignment_ == TextAlignment::Right) x += width - line.width;
      for (const Glyph& g : line.glyphs) {
        if (!isBlank(g.c) && g.c != U'\n' && g.width > 0) {
          Color c = g.hasColor ? g.color : color;
          cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
          // Each box takes the middle 80% of the glyph's width and starts a quarter of the font
          // size below the line top.
          cairo_rectangle(cr, x + g.width * 0.1, y + g.size * 0.25, g.width * 0.8, g.size);
          cairo_fill(cr);
        }
        x += g.width;
      }
      y += line.height + spacing_;
    }
  }

 private:
  // The line a caret at `index` stands on: the last that starts at or before it, so a boundary
  // where a line wrapped belongs to the next line.
  const Line& lineOf(size_t index) const {
    const Line* found = &lines_.front();
    for (const Line& l : lines_) {
      // This depends on lines_ being in ascending start order. Callers check that lines_ is not
      // empty first, because front() needs at least one line.
      if (l.start > index) break;
      found = &l;
    }
    return *found;
  }

  void layoutLines(const std::vector<Glyph>& glyphs, double maxWidth,
                   const TextLayoutParams& params) {
    alignment_ = params.alignment;
    double defaultHeight = 1.5 * params.defaultFont.pointSize;
    Line current;
    size_t lineStart = 0;
    // Ends the current line; the next starts at UTF-16 index `next`.
    auto finish = [&](size_t next) {
      current.start = lineStart;
      current.end = current.glyphs.empty()
                        ? lineStart
                        : current.glyphs.back().index + (current.glyphs.back().c > 0xFFFF ? 2 : 1);
      lineStart = next;
      double w = 0, used = 0;
      for (const Glyph& g : current.glyphs) {
        used += g.width;
        // w keeps the width up to the last non-blank glyph, so trailing blanks don't count.
        if (!isBlank(g.c)) w = used;
      }
      current.width = w;
      double h = 0;
      for (const Glyph& g : current.glyphs) h = std::max(h, 1.5 * g.size);
      // A line with no glyphs, such as the one between two line breaks, takes the default font's
      // height.
      current.height = h > 0 ? h : defaultHeight;
      lines_.push_back(current);
      current = Line{};
    };
    auto lineWidth = [&] {
      double w = 0;
      for (const Glyph& g : current.glyphs) w += g.width;
      return w;
    };
    size_t i = 0;
    while (i < glyphs.size()) {
      const Glyph& g = glyphs[i];
      if (g.c == U'\n') {
        // The break glyph stays on the line it ends, and the next line starts just after it.
        finish(g.index + 1);
        ++i;
        continue;
      }
      if (isBlank(g.c)) {  // blanks never start a wrap; they hang at the line end
        current.glyphs.push_back(g);
        ++i;
        continue;
      }
      // The next unit: a run of narrow non-blank characters (a word) or one wide character.
      size_t j = i + 1;
      // With CharWrapping each narrow character is a unit of its own, so a break can fall inside a
      // word.
      if (isNarrow(g.c) && params.lineBreakMode != LineBreakMode::CharWrapping) {
        while (j < glyphs.size() && isNarrow(glyphs[j].c) && !isBlank(glyphs[j].c) &&
               glyphs[j].c != U'\n')
          ++j;
      }
      double unit = 0;
      for (size_t k = i; k < j; ++k) unit += glyphs[k].width;
      double used = lineWidth();
      // An empty line always takes the unit, so each pass makes progress even when the unit is
      // wider than maxWidth.
      if (used + unit <= maxWidth + 1e-9 || current.glyphs.empty()) {
        if (unit > maxWidth + 1e-9 && current.glyphs.empty()) {
          // A word wider than the line breaks between its characters.
          for (size_t k = i; k < j; ++k) {
            // Characters are added one at a time, and a new line starts whenever the next one
            // would overflow.
            if (lineWidth() + glyphs[k].width > maxWidth + 1e-9 && !current.glyphs.empty())
              finish(glyphs[k].index);
            current.glyphs.push_back(glyphs[k]);
          }
        } else {
          for (size_t k = i; k < j; ++k) current.glyphs.push_back(glyphs[k]);
        }
        i = j;
      } else {
        // i does not move, so the same unit is tried again on the new, empty line. With maxWidth
        // 20 at 10 pt, "abc def" puts "abc " (20) on one line. "def" (15) would overflow, so it
        // starts the next line, and the first line's width is 15.
        finish(g.index);
      }
    }
    // The last line is finished when glyphs are left over, when there are no lines yet (empty
    // text), or when the text ends in a line break, which leaves an empty last line.
    if (!current.glyphs.empty() || lines_.empty() || (!glyphs.empty() && glyphs.back().c == U'\n'))
      finish(lineStart);
  }

  std::vector<Line> lines_;
  double width_ = 0;
  double height_ = 0;
  double spacing_ = 0;
  double defaultHeight_ = 0;
  TextAlignment alignment_ = TextAlignment::Left;
};

}  // namespace

std::shared_ptr<TextLayout> FixedTextMeasurer::layout(const AttributedString& text,
                                                      const TextLayoutParams& params) const {
  return std::make_shared<FixedTextLayout>(text, params);
}

}  // namespace kit
