/*
 * Tests PageFont, the cached font that get returns for one context, family list, size, weight and
 * italic flag. It checks that equal requests share one object, that different requests give
 * different objects, and that width matches a layout made from scratch. It also checks that runs
 * PageFont has shaped and stored, when drawn again at other scales and antialias settings, paint
 * the same pixels as a fresh pango_cairo layout. freshWidth and render are the from-scratch
 * references.
 */
#include "kit/web/PageFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kit {
namespace {

// Latin, CJK and accented characters, so more than one script is shaped.
const char* const kText = "Mirthly ffi 欢乐 ¡Olé!";

struct Request {
  const char* families;
  int size;
  int weight;
  bool italic;
};

// A new context and layout on each call, so nothing PageFont stores affects the answer. The result
// is rounded up from Pango units: 10241 units at a PANGO_SCALE of 1024 gives (10241+1023)/1024 =
// 11.
int freshWidth(const PangoFontDescription* description, const char* text) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, text, -1);
  int width = 0;
  pango_layout_get_size(layout, &width, nullptr);
  g_object_unref(layout);
  g_object_unref(context);
  return (width + PANGO_SCALE - 1) / PANGO_SCALE;
}

TEST(PageFontTest, EachRequestHasOneFontWithWidthsOfItsOwn) {
  const Request requests[] = {
      {"sans-serif", 16, 400, false}, {"sans-serif", 32, 400, false},
      {"sans-serif", 16, 700, false}, {"sans-serif", 16, 400, true},
      {"monospace", 16, 400, false},  {"'Noto Serif CJK SC', serif", 16, 400, false},
  };
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  std::vector<std::shared_ptr<PageFont>> fonts;
  std::vector<int> widths;
  for (const Request& r : requests) {
    SCOPED_TRACE(std::string(r.families) + " " + std::to_string(r.size) + " " +
                 std::to_string(r.weight) + (r.italic ? " italic" : ""));
    auto font = PageFont::get(context, r.families, r.size, r.weight, r.italic);
    // The same arguments must return the very same shared object.
    EXPECT_EQ(font, PageFont::get(context, r.families, r.size, r.weight, r.italic));
    EXPECT_GT(font->ascent(), 0);
    EXPECT_GT(font->descent(), 0);
    const int width = font->width(layout, kText);
    // Asked again (from the table now), and measured afresh: the same.
    EXPECT_EQ(font->width(layout, kText), width);
    // Exact equality with the rounded-up fresh width, so font->width has to round the same way.
    EXPECT_EQ(width, freshWidth(font->description(), kText));
    // Each request differs from every earlier one in at least one argument, so none may share an
    // object.
    for (size_t i = 0; i < fonts.size(); ++i) EXPECT_NE(font, fonts[i]) << "request " << i;
    fonts.push_back(font);
    widths.push_back(width);
  }
  // Larger, bolder and other families measure otherwise (the italic is slanted, not wider).
  EXPECT_GT(widths[1], widths[0]);
  EXPECT_GT(widths[2], widths[0]);
  EXPECT_NE(widths[4], widths[0]);
  EXPECT_NE(widths[5], widths[0]);
  g_object_unref(layout);
  g_object_unref(context);
}

// Renders with `paint` into a fresh surface through a context scaled by `scale`, with the
// given antialiasing; returns the pixels.
template <typename Paint>
std::vector<unsigned char> render(double scale, cairo_antialias_t antialias, Paint paint) {
  // The stride can be wider than 4 × 480 bytes, so the copy uses stride × 120.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 120);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, antialias);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_source_rgb(cr, 0, 0, 0);
  paint(cr);
  // Flushing first puts all pending drawing into the buffer before the bytes are copied.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> pixels(
      data, data + static_cast<size_t>(cairo_image_surface_get_stride(surface)) * 120);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pixels;
}

// Runs shaped once are painted again from the table: they must come out as a layout made for
// that very drawing paints them, whatever the drawings before were made for.
TEST(PageFontTest, ShapedRunsPaintAsAFreshLayoutDoes) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  auto font = PageFont::get(context, "sans-serif", 17, 400, false);
  // Scale 1 and scale 2 come back after other settings, so a run stored during an earlier drawing
  // with a different scale or antialias must not be painted as it was stored.
  const struct {
    double scale;
    cairo_antialias_t antialias;
  } drawings[] = {
      {1, CAIRO_ANTIALIAS_DEFAULT},   {2, CAIRO_ANTIALIAS_DEFAULT}, {1, CAIRO_ANTIALIAS_DEFAULT},
      {1.5, CAIRO_ANTIALIAS_DEFAULT}, {1, CAIRO_ANTIALIAS_NONE},    {2, CAIRO_ANTIALIAS_DEFAULT},
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE("scale " + std::to_string(d.scale) + " antialias " + std::to_string(d.antialias));
    double drawnWidth = 0;
    const auto drawn = render(d.scale, d.antialias, [&](cairo_t* cr) {
      // draw takes a baseline y and returns the advance width; the second call paints the stored
      // run again.
      drawnWidth = font->draw(cr, kText, 5, 30);
      font->draw(cr, kText, 5, 60);  // the same run again, on another line
    });
    double freshWidth = 0;
    const auto fresh = render(d.scale, d.antialias, [&](cairo_t* cr) {
      for (double baseline : {30.0, 60.0}) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font->description());
        pango_layout_set_text(layout, kText, -1);
        // show_layout places the layout's top at the current point, so the baseline offset,
        // converted from Pango units, is subtracted to match draw's baseline.
        cairo_move_to(cr, 5, baseline - pango_layout_get_baseline(layout) / double(PANGO_SCALE));
        pango_cairo_show_layout(cr, layout);
        int width = 0;
        pango_layout_get_size(layout, &width, nullptr);
        freshWidth = width / double(PANGO_SCALE);
        g_object_unref(layout);
      }
    });
    // Exact equality, not a tolerance.
    EXPECT_EQ(drawnWidth, freshWidth);
    // The two renders are compared byte for byte.
    EXPECT_TRUE(drawn == fresh);
  }
  g_object_unref(context);
}

}  // namespace
}  // namespace kit
