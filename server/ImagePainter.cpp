/*
 * Draws a picture from an ImageRecipe with cairo and Pango and encodes it with the kit codecs. The
 * recipe's scene name chooses a drawing routine; every random choice comes from an Rng seeded with
 * the recipe's seed and drawn in a fixed order, so one recipe yields the same pixels each time.
 * GIF recipes draw eight frames, each restarting the generator so colours stay steady between
 * frames; other formats draw one still, encoded as PNG or JPEG. An encoder failure becomes
 * std::runtime_error.
 */
#include "server/ImagePainter.h"

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "kit/codec/Gif.h"
#include "kit/codec/Jpeg.h"
#include "kit/codec/Png.h"

namespace mirthly::server {

namespace {

using kit::codec::Surface;

struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// A small deterministic generator, so a recipe always draws the same picture.
class Rng {
 public:
  // The seed is scrambled before use; a zero state would make xorshift return zero for ever, so it
  // is replaced with 1.
  explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {
    if (state_ == 0) state_ = 1;
  }
  // Xorshift with shifts 13, 17 and 5: each call advances the 32-bit state and returns it.
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // The low 24 bits divided by 2^24 give a value in [0, 1) with equal steps; between maps it onto
  // [a, b).
  double uniform() { return (next() & 0xFFFFFF) / double(0x1000000); }
  double between(double a, double b) { return a + (b - a) * uniform(); }

 private:
  uint32_t state_;
};

struct Rgb {
  double r, g, b;
};

const Rgb kOrange{1.0, 110 / 255.0, 39 / 255.0};
const Rgb kInk{0.16, 0.14, 0.13};

Rgb pastel(Rng& rng) {
  static const Rgb colours[] = {{1.0, 0.89, 0.76},  {0.80, 0.92, 1.0}, {0.86, 0.96, 0.82},
                                {1.0, 0.85, 0.88},  {0.93, 0.87, 1.0}, {1.0, 0.97, 0.78},
                                {0.82, 0.95, 0.93}, {0.98, 0.90, 0.82}};
  // Each pick consumes one draw, so adding or removing a pick changes every colour and position
  // drawn after it.
  return colours[rng.next() % (sizeof colours / sizeof colours[0])];
}

Rgb vivid(Rng& rng) {
  static const Rgb colours[] = {{0.95, 0.36, 0.20}, {0.20, 0.55, 0.90}, {0.25, 0.70, 0.35},
                                {0.90, 0.25, 0.50}, {0.55, 0.35, 0.85}, {0.98, 0.75, 0.10},
                                {0.10, 0.65, 0.65}};
  return colours[rng.next() % (sizeof colours / sizeof colours[0])];
}

void setColour(cairo_t* cr, const Rgb& c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void fill(cairo_t* cr, const Rgb& c, double w, double h) {
  setColour(cr, c);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
}

// Centred text in a box of width `w` starting at (x, y), wrapped by words.
void drawLabel(cairo_t* cr, const std::string& text, double x, double y, double w, double px,
               const Rgb& colour) {
  // Returns before creating a layout, so empty labels cost nothing.
  if (text.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK SC Bold");
  // Sizes are in Pango units, PANGO_SCALE per pixel; the width lets Pango wrap at words, or inside
  // a word longer than a line.
  pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_text(layout, text.c_str(), -1);
  setColour(cr, colour);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  // The layout and font description are freed here since nothing keeps them after drawing.
  pango_font_description_free(font);
  g_object_unref(layout);
}

// A round cartoon face. `mood` 0 smiles, 1 laughs, 2 is surprised, 3 winks; `blink` closes eyes.
void drawFace(cairo_t* cr, double cx, double cy, double r, const Rgb& skin, int mood,
              bool blink = false) {
  setColour(cr, skin);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  // fill_preserve keeps the circle path so the ink outline follows it; the source then stays ink
  // for the eyes and mouth.
  cairo_fill_preserve(cr);
  setColour(cr, kInk);
  // Lines grow with the face but never drop below 1.5 pixels: r 10 gives 1.5, r 100 gives 6.
  cairo_set_line_width(cr, std::max(1.5, r * 0.06));
  cairo_stroke(cr);

  const double eyeY = cy - r * 0.25;
  const double eyeDx = r * 0.35;
  // side runs -1 then +1, left eye then right; mood 3 draws only the right eye as a line.
  for (int side = -1; side <= 1; side += 2) {
    const double ex = cx + side * eyeDx;
    if (blink || (mood == 3 && side == 1)) {
      cairo_move_to(cr, ex - r * 0.12, eyeY);
      cairo_line_to(cr, ex + r * 0.12, eyeY);
      cairo_stroke(cr);
    } else {
      cairo_arc(cr, ex, eyeY, r * 0.09, 0, 2 * M_PI);
      cairo_fill(cr);
    }
  }
  switch (mood) {
    case 1:  // laughing: an open mouth
      cairo_move_to(cr, cx - r * 0.45, cy + r * 0.15);
      cairo_curve_to(cr, cx - r * 0.3, cy + r * 0.75, cx + r * 0.3, cy + r * 0.75, cx + r * 0.45,
                     cy + r * 0.15);
      cairo_close_path(cr);
      setColour(cr, {0.75, 0.15, 0.15});
      cairo_fill_preserve(cr);
      setColour(cr, kInk);
      cairo_stroke(cr);
      break;
    case 2:  // surprised: a small round mouth
      cairo_arc(cr, cx, cy + r * 0.4, r * 0.14, 0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    default:  // a smile
      // Any mood other than 1 or 2, including 0 and 3, smiles; cairo angles grow clockwise with y
      // pointing down, so 0.15π to 0.85π is the lower arc.
      cairo_arc(cr, cx, cy + r * 0.05, r * 0.5, 0.15 * M_PI, 0.85 * M_PI);
      cairo_stroke(cr);
      break;
  }
}

void drawStripes(cairo_t* cr, Rng& rng, double w, double h) {
  fill(cr, pastel(rng), w, h);
  const Rgb stripe = vivid(rng);
  // Stripes are at least 12 pixels apart and a third as thick: for w 300, step 30 and width 10. x
  // starts at -h so the 45° lines also cover the lower-left corner.
  const double step = std::max(12.0, w / 10);
  cairo_set_line_width(cr, step / 3);
  setColour(cr, stripe, 0.45);
  for (double x = -h; x < w + h; x += step) {
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x + h, h);
  }
  // All stripes form one path, stroked once.
  cairo_stroke(cr);
}

void drawBubbles(cairo_t* cr, Rng& rng, double w, double h, int count) {
  for (int i = 0; i < count; ++i) {
    setColour(cr, vivid(rng), 0.35);
    // Position and radius take three draws per bubble after its colour; radii run from w/30 to
    // w/7.
    cairo_arc(cr, rng.between(0, w), rng.between(0, h), rng.between(w / 30, w / 7), 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// Many small scraps of colour: a busy picture that stays large after JPEG compression.
void drawConfetti(cairo_t* cr, Rng& rng, double w, double h) {
  fill(cr, pastel(rng), w, h);
  // One scrap per 90 square pixels, e.g. 300×200 gives 666.
  const int pieces = static_cast<int>(w * h / 90);
  for (int i = 0; i < pieces; ++i) {
    setColour(cr, vivid(rng), rng.between(0.5, 1.0));
    // save and restore keep each scrap's translation and rotation from adding up.
    cairo_save(cr);
    cairo_translate(cr, rng.between(0, w), rng.between(0, h));
    cairo_rotate(cr, rng.between(0, M_PI));
    cairo_rectangle(cr, 0, 0, rng.between(2, 9), rng.between(2, 5));
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

// A tall comic strip: panels of faces stacked from top to bottom.
void drawTower(cairo_t* cr, Rng& rng, double w, double h, const std::string& label) {
  fill(cr, {1, 1, 1}, w, h);
  const double margin = w * 0.05;
  // A label reserves a band of 12% of the width above the panels.
  const double top = margin + (label.empty() ? 0 : w * 0.12);
  // As many panels of about 3:4 as fit, stretched to fill the height.
  const int count = std::max(1, static_cast<int>((h - top) / (w * 0.75 + margin)));
  // For w 400, h 2000 and no label: margin 20, top 20, 1980 / 320 gives 6 panels, each (2000 − 20
  // − 120) / 6 = 310 tall, leaving a 20-pixel margin at the bottom.
  const double panel = (h - top - margin * count) / count;
  for (int n = 0; n < count; ++n) {
    const double y = top + n * (panel + margin);
    setColour(cr, pastel(rng));
    cairo_rectangle(cr, margin, y, w - 2 * margin, panel);
    cairo_fill_preserve(cr);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // n % 4 cycles the four moods down the strip.
    drawFace(cr, w / 2, y + panel / 2, std::min(panel, w) * 0.3, {1.0, 0.86, 0.65}, n % 4);
  }
  drawLabel(cr, label, 0, margin, w, w * 0.07, kInk);
}

void drawScreen(cairo_t* cr, Rng& rng, double w, double h, const std::string& label) {
  // A vertical gradient from a halved vivid colour to near-black.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  const Rgb top = vivid(rng);
  cairo_pattern_add_color_stop_rgb(sky, 0, top.r * 0.5, top.g * 0.5, top.b * 0.5);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.08, 0.08, 0.1);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  drawFace(cr, w * 0.25, h * 0.55, h * 0.22, {1.0, 0.86, 0.65}, static_cast<int>(rng.next() % 4));
  // The play badge.
  setColour(cr, {1, 1, 1}, 0.85);
  cairo_arc(cr, w / 2, h / 2, h * 0.16, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kOrange);
  cairo_move_to(cr, w / 2 - h * 0.05, h / 2 - h * 0.08);
  cairo_line_to(cr, w / 2 + h * 0.09, h / 2);
  cairo_line_to(cr, w / 2 - h * 0.05, h / 2 + h * 0.08);
  cairo_close_path(cr);
  cairo_fill(cr);
  drawLabel(cr, label, w * 0.05, h * 0.78, w * 0.9, h * 0.08, {1, 1, 1});
}

void drawLogo(cairo_t* cr, double w, double h, const std::string& label) {
  fill(cr, {1, 1, 1}, w, h);
  setColour(cr, kOrange);
  const double r = w * 0.18;
  // new_sub_path stops the first arc from joining a leftover current point; four quarter-arcs from
  // the top right round the corners with a radius of 18% of the width.
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
  cairo_fill(cr);
  drawFace(cr, w / 2, h * 0.42, w * 0.26, {1.0, 0.93, 0.55}, 1);
  drawLabel(cr, label, 0, h * 0.74, w, h * 0.12, {1, 1, 1});
}

// A card with a square grid of dots that reads as a code to scan.
void drawCard(cairo_t* cr, Rng& rng, double w, double h, const std::string& label) {
  fill(cr, {1, 0.95, 0.9}, w, h);
  const double side = w * 0.6;
  const double x0 = (w - side) / 2;
  const double y0 = h * 0.08;
  // 21×21 cells in a square 60% of the width, starting 8% of the height down.
  constexpr int cells = 21;
  const double cell = side / cells;
  setColour(cr, kInk);
  // Three corner squares (ring and core on) and random cells elsewhere.
  auto corner = [](int x, int y) -> int {
    // Maps a cell into one of the three 7×7 corner squares (top-left, top-right, bottom-left) and
    // returns 1 for its outer ring or 3×3 core, 0 for the gap between, and -1 outside all three.
    // For example x 20, y 3 gives fx 6, so 1.
    int fx = x, fy = y;
    if (x >= cells - 7 && y < 7) {
      fx = x - (cells - 7);
    } else if (x < 7 && y >= cells - 7) {
      fy = y - (cells - 7);
    } else if (!(x < 7 && y < 7)) {
      return -1;
    }
    const bool ring = fx == 0 || fx == 6 || fy == 0 || fy == 6;
    const bool core = fx >= 2 && fx <= 4 && fy >= 2 && fy <= 4;
    return ring || core ? 1 : 0;
  };
  for (int y = 0; y < cells; ++y) {
    for (int x = 0; x < cells; ++x) {
      const int c = corner(x, y);
      // Only cells outside the corners take a draw, one each, so the corner squares do not shift
      // the random pattern.
      if (c == 1 || (c == -1 && (rng.next() & 1) != 0)) {
        cairo_rectangle(cr, x0 + x * cell, y0 + y * cell, cell, cell);
      }
    }
  }
  // All cell rectangles are filled at once.
  cairo_fill(cr);
  drawLabel(cr, label, 0, y0 + side + h * 0.06, w, h * 0.08, kOrange);
}

void drawBanner(cairo_t* cr, Rng& rng, double w, double h, const std::string& label) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
  const Rgb a = vivid(rng);
  const Rgb b = vivid(rng);
  cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  drawBubbles(cr, rng, w, h, 8);
  // The label fills a band 42% of the height, starting 22% down.
  drawLabel(cr, label, 0, h * 0.22, w, h * 0.42, {1, 1, 1});
}

void drawStill(cairo_t* cr, const ImageRecipe& recipe) {
  // One generator for the whole still; each scene reads it in its own order.
  Rng rng(recipe.seed);
  const double w = recipe.width;
  const double h = recipe.height;
  const double side = std::min(w, h);
  if (recipe.scene == "stripes") {
    drawStripes(cr, rng, w, h);
  } else if (recipe.scene == "bubbles") {
    fill(cr, pastel(rng), w, h);
    drawBubbles(cr, rng, w, h, 14);
  } else if (recipe.scene == "confetti") {
    drawConfetti(cr, rng, w, h);
  } else if (recipe.scene == "tower") {
    // Scenes that return here draw their own label, or none for avatar, and skip the face and
    // caption added at the end.
    drawTower(cr, rng, w, h, recipe.label);
    return;
  } else if (recipe.scene == "screen") {
    drawScreen(cr, rng, w, h, recipe.label);
    return;
  } else if (recipe.scene == "logo") {
    drawLogo(cr, w, h, recipe.label);
    return;
  } else if (recipe.scene == "card") {
    drawCard(cr, rng, w, h, recipe.label);
    return;
  } else if (recipe.scene == "banner") {
    drawBanner(cr, rng, w, h, recipe.label);
    return;
  } else if (recipe.scene == "avatar") {
    fill(cr, pastel(rng), w, h);
    drawFace(cr, w / 2, h / 2, side * 0.38, vivid(rng), static_cast<int>(rng.next() % 4));
    return;
  } else {
    // An unknown scene gets a plain pastel background, then the face and caption below, like
    // stripes, bubbles and confetti.
    fill(cr, pastel(rng), w, h);
  }
  drawFace(cr, w / 2, h * 0.45, side * 0.28, {1.0, 0.86, 0.65}, static_cast<int>(rng.next() % 4));
  drawLabel(cr, recipe.label, w * 0.05, h * 0.8, w * 0.9, side * 0.09, kInk);
}

// Frame `i` of `count` of an animated scene.
void drawFrame(cairo_t* cr, const ImageRecipe& recipe, int i, int count) {
  // Reseeded for every frame, so background and ball colours match across frames and only the
  // phase changes.
  Rng rng(recipe.seed);
  const double w = recipe.width;
  const double h = recipe.height;
  const double side = std::min(w, h);
  const Rgb background = pastel(rng);
  const Rgb ball = vivid(rng);
  fill(cr, background, w, h);
  // phase runs from 0 up to (count − 1)/count and never reaches 1, so the loop shows no repeated
  // frame.
  const double phase = double(i) / count;
  if (recipe.scene == "spin") {
    cairo_save(cr);
    cairo_translate(cr, w / 2, h * 0.45);
    cairo_rotate(cr, 2 * M_PI * phase);
    drawFace(cr, 0, 0, side * 0.3, {1.0, 0.86, 0.65}, 1);
    cairo_restore(cr);
  } else if (recipe.scene == "blink") {
    // Eyes close only on frame count/2 (frame 4 of 8); frames where i % 4 is 2 laugh.
    drawFace(cr, w / 2, h * 0.45, side * 0.3, {1.0, 0.86, 0.65}, i % 4 == 2 ? 1 : 0,
             i == count / 2);
  } else {  // bounce
    const double floor = h * 0.72;
    // |sin(π·phase)| lifts the ball from the floor to half the height and back: phase 0 rests on
    // the floor, 0.5 (frame 4 of 8) is highest.
    const double y = floor - std::abs(std::sin(M_PI * phase)) * h * 0.5;
    setColour(cr, {0, 0, 0}, 0.15);
    cairo_save(cr);
    cairo_translate(cr, w / 2, floor + side * 0.1);
    // The shadow circle is added to the path under a 1×0.25 scale and filled after restore, so the
    // path keeps its squashed ellipse shape.
    cairo_scale(cr, 1, 0.25);
    cairo_arc(cr, 0, 0, side * 0.12, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
    drawFace(cr, w / 2, y, side * 0.12, ball, 1);
  }
  drawLabel(cr, recipe.label, w * 0.05, h * 0.82, w * 0.9, side * 0.08, kInk);
}

// The encoded picture; a failure to encode what the server drew itself is a fault of the server.
std::string encoded(std::optional<std::string> bytes) {
  if (!bytes) throw std::runtime_error("cannot encode a drawn picture");
  return std::move(*bytes);
}

Surface newSurface(int w, int h) {
  // RGB24 surfaces have no alpha channel, so every drawn pixel is opaque.
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
}

}  // namespace

// Jpeg and any value not listed both reach the final return.
const char* ImagePainter::contentType(ImageRecipe::Format format) {
  switch (format) {
    case ImageRecipe::Format::Png:
      return "image/png";
    case ImageRecipe::Format::Gif:
      return "image/gif";
    case ImageRecipe::Format::Jpeg:
      break;
  }
  return "image/jpeg";
}

std::string ImagePainter::paint(const ImageRecipe& recipe) {
  // A zero or negative size still gives a 1×1 picture.
  const int w = std::max(1, recipe.width);
  const int h = std::max(1, recipe.height);
  if (recipe.format == ImageRecipe::Format::Gif) {
    constexpr int kFrames = 8;
    // surfaces owns each frame until encoding finishes, while frames holds the raw pointers the
    // encoder takes; each frame's context is destroyed at the end of its iteration.
    std::vector<Surface> surfaces;
    std::vector<cairo_surface_t*> frames;
    for (int i = 0; i < kFrames; ++i) {
      surfaces.push_back(newSurface(w, h));
      Context cr(cairo_create(surfaces.back().get()));
      drawFrame(cr.get(), recipe, i, kFrames);
      frames.push_back(surfaces.back().get());
    }
    return encoded(kit::codec::Gif::encode(frames, 12));
  }
  Surface surface = newSurface(w, h);
  {
    Context cr(cairo_create(surface.get()));
    drawStill(cr.get(), recipe);
  }
  if (recipe.format == ImageRecipe::Format::Png)
    return encoded(kit::codec::Png::encode(surface.get()));
  // confetti is encoded at a higher JPEG quality, 92 instead of 85.
  return encoded(kit::codec::Jpeg::encode(surface.get(), recipe.scene == "confetti" ? 92 : 85));
}

}  // namespace mirthly::server
