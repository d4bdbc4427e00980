#pragma once
// A font as pages ask for it (family list, size, weight, style), shared by every page that asks
// for the same one and kept for the process: its Pango description, its ascent and descent in
// whole pixels, the widths of the words measured in it and the runs already shaped for painting.
// Pango works extents out from the font's files and shapes every word it measures or paints,
// most of a small page's styling and drawing; the answers are the same for every page.
//
// Bounded: at most kMaxFonts fonts (a page could ask for any size), kMaxWidthBytes of measured
// words with their bookkeeping, and kMaxDrawnRuns shaped runs of at most kMaxDrawnBytes each
// (about 1.2 kB a run); past a bound, that table starts again. Fonts still used by a page keep
// theirs until the page goes.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace kit {

class PageFont {
 public:
  static constexpr size_t kMaxFonts = 512;
  static constexpr size_t kMaxWidthBytes = size_t{8} << 20;  // about 8 MB
  static constexpr size_t kMaxDrawnRuns = 4096;              // about 5 MB
  static constexpr size_t kMaxDrawnBytes = 128;

  // The font for a page's `faceName` (a CSS font-family list) at `size` pixels; `context`
  // measures its extents when it is new.
  static std::shared_ptr<PageFont> get(PangoContext* context, const char* faceName, int size,
                                       int weight, bool italic);

  PageFont(const PageFont&) = delete;
  PageFont& operator=(const PageFont&) = delete;
  ~PageFont();

  const PangoFontDescription* description() const { return description_; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }

  // The width of `text` in whole pixels; `layout` measures it when it is new.
  int width(PangoLayout* layout, const char* text);
  // Paints `text` in the current source of `cr` with its baseline's left end at (x, baseline);
  // returns its width.
  double draw(cairo_t* cr, const char* text, double x, double baseline);

 private:
  PageFont() = default;
  static void paint(cairo_t* cr, PangoLayout* layout, double x, double baseline);

  PangoFontDescription* description_ = nullptr;
  int ascent_ = 0;
  int descent_ = 0;
  std::unordered_map<std::string, int> widths_;
  // Runs shaped for the drawing thread's context (see PageFont.cpp).
  std::unordered_map<std::string, PangoLayout*> drawn_;
};

}  // namespace kit
