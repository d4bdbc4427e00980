#include "kit/render/SystemOverlays.h"

#include "kit/ui/AttributedString.h"
#include "kit/ui/OnScreenKeyboard.h"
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

// The delete key's sign: a tag pointing left with a cross in it, 22 by 16 points.
void drawDeleteSymbol(cairo_t* cr, Point c) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, c.x - 11, c.y);
  cairo_line_to(cr, c.x - 5, c.y - 8);
  cairo_line_to(cr, c.x + 11, c.y - 8);
  cairo_line_to(cr, c.x + 11, c.y + 8);
  cairo_line_to(cr, c.x - 5, c.y + 8);
  cairo_close_path(cr);
  cairo_move_to(cr, c.x - 1, c.y - 4);
  cairo_line_to(cr, c.x + 7, c.y + 4);
  cairo_move_to(cr, c.x + 7, c.y - 4);
  cairo_line_to(cr, c.x - 1, c.y + 4);
  cairo_stroke(cr);
  cairo_restore(cr);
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

void drawKeyboard(cairo_t* cr, const Rect& f, KeyboardType type, ReturnKeyType returnKey) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.82, 0.84, 0.86);
  cairo_rectangle(cr, f.x(), f.y(), f.width(), f.height());
  cairo_fill(cr);
  for (const KeyboardKey& key : OnScreenKeyboard::keys(f, type)) {
    // Letters and the space bar are white, the function keys grey as on the phone.
    const bool function =
        key.kind == KeyboardKey::Kind::Delete || key.kind == KeyboardKey::Kind::Return;
    if (function) {
      cairo_set_source_rgb(cr, 0.67, 0.70, 0.74);
    } else {
      cairo_set_source_rgb(cr, 1, 1, 1);
    }
    roundedRect(cr, key.frame, 5);
    cairo_fill(cr);
    switch (key.kind) {
      case KeyboardKey::Kind::Letter:
        drawText(cr, key.text, Font::systemFont(20), key.frame.center(), Color::black());
        break;
      case KeyboardKey::Kind::Return:
        drawText(cr, OnScreenKeyboard::returnKeyTitle(returnKey), Font::systemFont(15),
                 key.frame.center(), Color::black());
        break;
      case KeyboardKey::Kind::Delete:
        drawDeleteSymbol(cr, key.frame.center());
        break;
      case KeyboardKey::Kind::Space:
        break;
    }
  }
  cairo_restore(cr);
}

}  // namespace kit::overlays
