#include "kit/render/SystemOverlays.h"

#include "kit/ui/AttributedString.h"
#include "kit/ui/Path.h"
#include "kit/ui/TextMeasurer.h"

namespace kit::overlays {

namespace {

std::shared_ptr<TextLayout> layoutText(const std::string& text, const Font& font) {
  TextLayoutParams params;
  params.defaultFont = font;
  return TextMeasurer::current().layout(AttributedString(text), params);
}

void drawLayout(cairo_t* cr, const TextLayout& layout, Point center, Color color) {
  Size s = layout.size();
  layout.draw(cr, {center.x - s.width / 2, center.y - s.height / 2}, s.width, color);
}

void drawText(cairo_t* cr, const std::string& text, const Font& font, Point center, Color color) {
  drawLayout(cr, *layoutText(text, font), center, color);
}

// The status bar is painted with every frame that reaches the top of the window (a playing
// video's, say): its clock is laid out once per text measurer, not once per frame.
const TextLayout& clockLayout() {
  static const TextMeasurer* measurer = nullptr;
  static std::shared_ptr<TextLayout> layout;
  if (!layout || measurer != &TextMeasurer::current()) {
    measurer = &TextMeasurer::current();
    // A fixed time keeps screenshots comparable from run to run.
    layout = layoutText("9:41", Font::boldSystemFont(12));
  }
  return *layout;
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
  Path::roundedRect(r, radius).addToCairo(cr);
}

}  // namespace

void drawStatusBar(cairo_t* cr, double width) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int i = 0; i < 5; ++i) {
    cairo_arc(cr, 8 + i * 7, 10, 2.8, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  drawLayout(cr, clockLayout(), {width / 2, 10}, Color::black());
  cairo_rectangle(cr, width - 33, 6, 24, 9);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_rectangle(cr, width - 31, 8, 20, 5);
  cairo_fill(cr);
  cairo_rectangle(cr, width - 8.5, 8.5, 1.5, 4);
  cairo_fill(cr);
  cairo_restore(cr);
}

void drawKeyboard(cairo_t* cr, const Rect& f) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.82, 0.84, 0.86);
  cairo_rectangle(cr, f.x(), f.y(), f.width(), f.height());
  cairo_fill(cr);
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  double keyW = (f.width() - 6) / 10, keyH = 38, gap = 6;
  for (int r = 0; r < 3; ++r) {
    std::string row = rows[r];
    double rowW = row.size() * keyW;
    double x0 = f.x() + (f.width() - rowW) / 2;
    double y = f.y() + 8 + r * (keyH + 12);
    for (size_t k = 0; k < row.size(); ++k) {
      Rect key{x0 + k * keyW + gap / 2, y, keyW - gap, keyH};
      cairo_set_source_rgb(cr, 1, 1, 1);
      roundedRect(cr, key, 5);
      cairo_fill(cr);
      drawText(cr, std::string(1, row[k]), Font::systemFont(20), key.center(), Color::black());
    }
  }
  double y = f.y() + 8 + 3 * (keyH + 12);
  Rect space{f.x() + f.width() * 0.25, y, f.width() * 0.5, keyH};
  cairo_set_source_rgb(cr, 1, 1, 1);
  roundedRect(cr, space, 5);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace kit::overlays
