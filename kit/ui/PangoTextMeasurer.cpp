/*
 * Builds pango layouts for attributed text and answers measuring, hit-testing and drawing queries
 * on them, all under one process-wide recursive lock around a single shared pango context. The
 * PangoTextLayout constructor does all the measuring once. It converts UTF-16 span ranges to UTF-8
 * byte attributes, sets wrapping and ellipsizing, trims the lines to numberOfLines and maxHeight,
 * and caches the resulting size and kept line count. Later queries convert between UTF-16 indexes
 * of the text and pango's byte indexes, and draw() shows only the kept lines, aligning each one
 * itself. lineHeight measures a sample string in such a layout and caches the height per font.
 */
#include "kit/ui/PangoTextMeasurer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "kit/foundation/Strings.h"

namespace kit {

namespace {

// Pango contexts and font maps are not thread-safe; measuring may come from any thread.
std::recursive_mutex& pangoMutex() {
  // Recursive because lineHeight holds it while constructing a PangoTextLayout, whose constructor
  // locks it again.
  static std::recursive_mutex m;
  return m;
}

// One pango context for all measuring. Metrics are hinted to whole points (a 16-point CJK line
// is 24 high), glyph outlines are not, so text drawn at 2x stays where it was measured.
PangoContext* sharedContext() {
  // Built once on first use, and function-local static initialisation is thread-safe; the context
  // is never freed, and every layout is created from it.
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    // Glyph positions stay fractional instead of being rounded to whole pixels.
    pango_context_set_round_glyph_positions(ctx, FALSE);
    return ctx;
  }();
  return context;
}

// The caller owns the returned description; each use here frees it right after handing it to
// pango. A negative point size becomes 0, and the size is absolute in pango units, so 12 points
// gives 12 * PANGO_SCALE.
PangoFontDescription* describe(const Font& font) {
  PangoFontDescription* fd = pango_font_description_new();
  pango_font_description_set_family(fd, font.family.c_str());
  pango_font_description_set_absolute_size(fd, std::max(0.0, font.pointSize) * PANGO_SCALE);
  pango_font_description_set_weight(fd, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return fd;
}

// Maps a 0 to 1 colour component to pango's 16-bit range after clamping: 0.5 gives lround(32767.5)
// = 32768, and 1.7 gives 65535.
guint16 channel(double v) {
  return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

class PangoTextLayout final : public TextLayout {
 public:
  PangoTextLayout(const AttributedString& text, const TextLayoutParams& params) {
    std::lock_guard lock(pangoMutex());
    layout_ = pango_layout_new(sharedContext());
    text_ = text.string();
    // text_ is the copy the layout keeps for later conversions between UTF-16 indexes and byte
    // offsets.
    const std::string& s = text_;
    pango_layout_set_text(layout_, s.c_str(), static_cast<int>(s.size()));

    PangoFontDescription* fd = describe(params.defaultFont);
    pango_layout_set_font_description(layout_, fd);
    pango_font_description_free(fd);

    PangoAttrList* attrs = pango_attr_list_new();
    double spacing = params.lineSpacing;
    for (const auto& span : text.spans()) {
      // Span ranges are in UTF-16 units, while pango attributes take UTF-8 byte offsets into the
      // same string.
      guint start = static_cast<guint>(utf8OffsetOfUtf16Index(s, span.range.location));
      guint end = static_cast<guint>(utf8OffsetOfUtf16Index(s, span.range.end()));
      if (span.attributes.font) {
        PangoFontDescription* d = describe(*span.attributes.font);
        PangoAttribute* a = pango_attr_font_desc_new(d);
        pango_font_description_free(d);
        a->start_index = start;
        a->end_index = end;
        // change, unlike insert, lets a later span's attribute of the same type replace an
        // overlapping earlier one on that segment.
        pango_attr_list_change(attrs, a);
      }
      if (span.attributes.foregroundColor) {
        const Color& c = *span.attributes.foregroundColor;
        PangoAttribute* a =
            pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue));
        a->start_index = start;
        a->end_index = end;
        pango_attr_list_change(attrs, a);
        // Alpha needs its own attribute; a zero alpha is raised to 1, the smallest nonzero 16-bit
        // value.
        PangoAttribute* alpha =
            pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.alpha)));
        alpha->start_index = start;
        alpha->end_index = end;
        pango_attr_list_change(attrs, alpha);
      }
      // Only a paragraph style on a span that begins at unit 0 sets line spacing, and it then
      // applies to the whole layout; a later such span overrides an earlier one.
      if (span.attributes.paragraphStyle && span.range.location == 0) {
        spacing = span.attributes.paragraphStyle->lineSpacing;
      }
    }
    pango_layout_set_attributes(layout_, attrs);
    // The layout holds its own reference to the list, so the local reference is released here.
    pango_attr_list_unref(attrs);
    pango_layout_set_spacing(layout_, static_cast<int>(std::lround(spacing * PANGO_SCALE)));

    // Without a finite positive width the layout keeps pango's default of no width, so lines break
    // only at explicit line breaks.
    bool wraps = std::isfinite(params.maxWidth) && params.maxWidth > 0;
    if (wraps) {
      pango_layout_set_width(layout_, static_cast<int>(params.maxWidth * PANGO_SCALE));
      pango_layout_set_wrap(layout_, params.lineBreakMode == LineBreakMode::CharWrapping
                                         ? PANGO_WRAP_CHAR
                                         : PANGO_WRAP_WORD_CHAR);
    }
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (params.lineBreakMode == LineBreakMode::TruncatingTail) ellipsize = PANGO_ELLIPSIZE_END;
    if (params.lineBreakMode == LineBreakMode::TruncatingHead) ellipsize = PANGO_ELLIPSIZE_START;
    if (params.lineBreakMode == LineBreakMode::TruncatingMiddle) ellipsize = PANGO_ELLIPSIZE_MIDDLE;
    // Truncation is set only together with a wrap width. With numberOfLines 0 the line limit is
    // made so large that it never cuts lines.
    if (ellipsize != PANGO_ELLIPSIZE_NONE && wraps) {
      pango_layout_set_ellipsize(layout_, ellipsize);
      // Negative heights count lines; truncation happens on the last line kept.
      pango_layout_set_height(layout_, params.numberOfLines > 0 ? -params.numberOfLines : -1000000);
    }
    // Single-line modes: no wrapping at all beyond explicit line breaks.
    if (params.numberOfLines == 1 && params.lineBreakMode == LineBreakMode::Clipping) {
      // -1 removes any width set above, so a one-line clipping layout never wraps; it is cut to
      // its first line by the keep step below.
      pango_layout_set_width(layout_, -1);
    }
    // Alignment is only recorded here; draw() applies it to each line.
    switch (params.alignment) {
      case TextAlignment::Center:
        alignment_ = PANGO_ALIGN_CENTER;
        break;
      case TextAlignment::Right:
        alignment_ = PANGO_ALIGN_RIGHT;
        break;
      default:
        alignment_ = PANGO_ALIGN_LEFT;
        break;
    }

    // Lines kept: numberOfLines and maxHeight.
    int lines = pango_layout_get_line_count(layout_);
    // These whole-layout extents stand only when there are no lines; otherwise the loop below
    // replaces them.
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    width_ = logical.width / double(PANGO_SCALE);
    keptLines_ = lines;
    height_ = logical.height / double(PANGO_SCALE);
    if (lines > 0) {
      std::vector<std::pair<double, double>> lineBoxes;  // top, bottom
      PangoLayoutIter* it = pango_layout_get_iter(layout_);
      double widest = 0;
      do {
        PangoRectangle r;
        pango_layout_iter_get_line_extents(it, nullptr, &r);
        lineBoxes.push_back({r.y / double(PANGO_SCALE), (r.y + r.height) / double(PANGO_SCALE)});
        // lineWidths_ records every line, including ones that are later dropped.
        lineWidths_.push_back(r.width / double(PANGO_SCALE));
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
      int keep = static_cast<int>(lineBoxes.size());
      if (params.numberOfLines > 0) keep = std::min(keep, params.numberOfLines);
      while (keep > 1 && lineBoxes[keep - 1].second > params.maxHeight + 0.001) --keep;
      keptLines_ = keep;
      height_ = lineBoxes[keep - 1].second;
      for (int i = 0; i < keep; ++i) widest = std::max(widest, lineWidths_[i]);
      width_ = widest;
    }
    // Pango still reports a line of font height for empty text; here empty text measures as
    // nothing.
    if (s.empty()) {
      width_ = 0;
      height_ = 0;
      keptLines_ = 0;
    }
  }

  ~PangoTextLayout() override {
    // The unref happens under the lock too, because the layout belongs to the shared context.
    std::lock_guard lock(pangoMutex());
    g_object_unref(layout_);
  }

  Size size() const override { return {width_, height_}; }
  int lineCount() const override { return keptLines_; }

  Rect caretRect(size_t index) const override {
    std::lock_guard lock(pangoMutex());
    PangoRectangle strong;
    // The result is a zero-width rectangle at the strong cursor, which pango gives in pango units
    // for a byte index.
    pango_layout_get_cursor_pos(layout_, byteIndex(index), &strong, nullptr);
    return {strong.x / kScale, strong.y / kScale, 0, strong.height / kScale};
  }

  size_t indexAt(Point point) const override {
    std::lock_guard lock(pangoMutex());
    int index = 0;
    int trailing = 0;
    pango_layout_xy_to_index(layout_, static_cast<int>(std::lround(point.x * PANGO_SCALE)),
                             static_cast<int>(std::lround(point.y * PANGO_SCALE)), &index,
                             &trailing);
    // `trailing` counts the characters of the grapheme when the point lies on its far half.
    size_t byte = std::min(static_cast<size_t>(std::max(0, index)), text_.size());
    for (int i = 0; i < trailing && byte < text_.size(); ++i) {
      byte = static_cast<size_t>(g_utf8_next_char(text_.c_str() + byte) - text_.c_str());
    }
    return utf16Length(std::string_view(text_).substr(0, std::min(byte, text_.size())));
  }

  Rect characterRect(size_t index) const override {
    const int byte = byteIndex(index);
    // The end of the text has no character box, so it falls back to a caret rectangle.
    if (static_cast<size_t>(byte) >= text_.size()) return caretRect(index);
    std::lock_guard lock(pangoMutex());
    PangoRectangle r;
    pango_layout_index_to_pos(layout_, byte, &r);
    // Right-to-left glyphs report a negative width; min and abs turn that into an ordinary
    // rectangle.
    const double x = std::min(r.x, r.x + r.width) / kScale;
    return {x, r.y / kScale, std::abs(r.width) / kScale, r.height / kScale};
  }

  std::vector<TextLine> lines() const override {
    std::lock_guard lock(pangoMutex());
    std::vector<TextLine> lines;
    size_t byte = 0;
    size_t units = 0;
    PangoLayoutIter* it = pango_layout_get_iter(layout_);
    // Only kept lines are reported. Units accumulate line by line, converting only the bytes
    // between consecutive line starts, so the whole list takes one pass over the text.
    for (int i = 0; i < keptLines_; ++i) {
      const auto start = std::min(
          text_.size(), static_cast<size_t>(pango_layout_iter_get_line_readonly(it)->start_index));
      units += utf16Length(std::string_view(text_).substr(byte, start - byte));
      byte = start;
      PangoRectangle r;
      pango_layout_iter_get_line_extents(it, nullptr, &r);
      lines.push_back({units, r.y / kScale});
      if (!pango_layout_iter_next_line(it)) break;
    }
    pango_layout_iter_free(it);
    return lines;
  }

  void draw(cairo_t* cr, Point origin, double width, Color color) const override {
    // keptLines_ is 0 only for empty text or a layout without lines, and then nothing is drawn.
    if (keptLines_ == 0) return;
    std::lock_guard lock(pangoMutex());
    cairo_save(cr);
    // Alignment within the box: move each line rather than touching the shared layout.
    cairo_rectangle(cr, origin.x - 1e4, origin.y, 2e4, height_ + 0.5);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    PangoLayoutIter* it = pango_layout_get_iter(layout_);
    int index = 0;
    do {
      if (index >= keptLines_) break;
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
      PangoRectangle r;
      pango_layout_iter_get_line_extents(it, nullptr, &r);
      // The baseline is measured from the layout's top in pango units; show_layout_line draws with
      // its baseline at the current point.
      int baseline = pango_layout_iter_get_baseline(it);
      double lineWidth = r.width / double(PANGO_SCALE);
      // The layout itself is left-aligned (it is shared by measuring); align each line in the
      // box here.
      double x = origin.x + r.x / double(PANGO_SCALE);
      if (alignment_ == PANGO_ALIGN_CENTER) x += (width - lineWidth) / 2;
      if (alignment_ == PANGO_ALIGN_RIGHT) x += width - lineWidth;
      cairo_move_to(cr, x, origin.y + baseline / double(PANGO_SCALE));
      pango_cairo_show_layout_line(cr, line);
      ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    cairo_restore(cr);
  }

 private:
  static constexpr double kScale = PANGO_SCALE;
  int byteIndex(size_t utf16Index) const {
    return static_cast<int>(utf8OffsetOfUtf16Index(text_, utf16Index));
  }

  std::string text_;
  PangoLayout* layout_ = nullptr;
  PangoAlignment alignment_ = PANGO_ALIGN_LEFT;
  double width_ = 0;
  double height_ = 0;
  int keptLines_ = 0;
  std::vector<double> lineWidths_;
};

}  // namespace

std::shared_ptr<TextLayout> PangoTextMeasurer::layout(const AttributedString& text,
                                                      const TextLayoutParams& params) const {
  // Each call builds and measures a new layout; results share nothing except the pango context.
  return std::make_shared<PangoTextLayout>(text, params);
}

double PangoTextMeasurer::lineHeight(const Font& font) const {
  std::lock_guard lock(pangoMutex());
  // The cache is guarded by the same lock and gains one entry for each distinct family, size and
  // weight asked for.
  static std::map<std::tuple<std::string, double, bool>, double> cache;
  auto key = std::make_tuple(font.family, font.pointSize, font.bold);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  TextLayoutParams params;
  params.defaultFont = font;
  // The sample has both an ascender and a descender; with default params the result is the height
  // of one line.
  double h = PangoTextLayout(AttributedString("Ag"), params).size().height;
  cache[key] = h;
  return h;
}

}  // namespace kit
