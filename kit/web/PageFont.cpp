#include "kit/web/PageFont.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "kit/foundation/Strings.h"
#include "kit/web/WebPageContainer.h"

namespace kit {

namespace {

// litehtml's font-family list as Pango reads it, generic names mapped to our faces.
std::string familyList(const char* faceName) {
  std::string families;
  for (std::string family : split(faceName ? faceName : "", ",")) {
    family = trim(family);
    if (family.size() >= 2 && (family.front() == '"' || family.front() == '\'')) {
      family = family.substr(1, family.size() - 2);
    }
    if (family.empty()) continue;
    if (family == "sans-serif" || family == "system-ui" || family == "-apple-system") {
      family = WebPageContainer::kDefaultFontFamily;
    } else if (family == "serif") {
      family = "Noto Serif CJK SC";
    } else if (family == "monospace") {
      family = "Noto Sans Mono CJK SC";
    }
    families += family + ",";
  }
  // Every family falls back to the CJK face, so no character of a Chinese page goes missing.
  return families + WebPageContainer::kDefaultFontFamily;
}

// What one measured word costs the table besides its bytes: its node, hash slot and string.
constexpr size_t kWidthEntryBytes = 80;

struct FontTable {
  using Key = std::tuple<std::string, int, int, bool>;
  std::mutex mutex;  // the table, and every font's widths
  std::map<Key, std::shared_ptr<PageFont>> fonts;
  size_t widthBytes = 0;
};

FontTable& table() {
  static auto* fonts = new FontTable;
  return *fonts;
}

// What a cairo context's drawing shapes text for: the linear part of its matrix and its font
// options. Runs shaped for one kind of drawing paint right in every other of the same kind.
struct DrawingKind {
  double xx = 1, yx = 0, xy = 0, yy = 1;
  unsigned long options = 0;
  bool operator==(const DrawingKind&) const = default;
};

DrawingKind kindOf(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_surface_get_font_options(cairo_get_target(cr), options);
  cairo_font_options_t* own = cairo_font_options_create();
  cairo_get_font_options(cr, own);
  cairo_font_options_merge(options, own);
  const DrawingKind kind{m.xx, m.yx, m.xy, m.yy, cairo_font_options_hash(options)};
  cairo_font_options_destroy(own);
  cairo_font_options_destroy(options);
  return kind;
}

// Shaped runs are kept for one thread, the first that paints a page (the main thread): Pango's
// contexts and layouts are not to be shared between threads. Others shape every run afresh.
struct Drawing {
  std::thread::id thread = std::this_thread::get_id();
  PangoContext* context = nullptr;
  DrawingKind kind;
  size_t runs = 0;
};

Drawing& drawing() {
  static auto* shared = new Drawing;
  return *shared;
}

}  // namespace

std::shared_ptr<PageFont> PageFont::get(PangoContext* context, const char* faceName, int size,
                                        int weight, bool italic) {
  FontTable& fonts = table();
  FontTable::Key key{faceName ? faceName : "", size, weight, italic};
  {
    std::lock_guard lock(fonts.mutex);
    if (auto it = fonts.fonts.find(key); it != fonts.fonts.end()) return it->second;
  }
  std::shared_ptr<PageFont> font(new PageFont);
  font->description_ = pango_font_description_from_string("");
  pango_font_description_set_family(font->description_, familyList(faceName).c_str());
  pango_font_description_set_absolute_size(font->description_, size * double(PANGO_SCALE));
  pango_font_description_set_weight(font->description_, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(font->description_,
                                   italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font->description_, nullptr);
  font->ascent_ =
      static_cast<int>(std::ceil(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
  font->descent_ =
      static_cast<int>(std::ceil(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
  pango_font_metrics_unref(metrics);
  std::lock_guard lock(fonts.mutex);
  if (fonts.fonts.size() >= kMaxFonts) {
    for (auto& [_, known] : fonts.fonts) known->widths_.clear();
    fonts.fonts.clear();
    fonts.widthBytes = 0;
  }
  return fonts.fonts.emplace(std::move(key), std::move(font)).first->second;
}

PageFont::~PageFont() {
  for (auto& [_, layout] : drawn_) g_object_unref(layout);
  pango_font_description_free(description_);
}

int PageFont::width(PangoLayout* layout, const char* text) {
  FontTable& fonts = table();
  {
    std::lock_guard lock(fonts.mutex);
    if (auto it = widths_.find(text); it != widths_.end()) return it->second;
  }
  pango_layout_set_font_description(layout, description_);
  pango_layout_set_text(layout, text, -1);
  int width = 0;
  pango_layout_get_size(layout, &width, nullptr);
  const int pixels = static_cast<int>(std::ceil(width / double(PANGO_SCALE)));
  const size_t bytes = std::strlen(text) + kWidthEntryBytes;
  std::lock_guard lock(fonts.mutex);
  if (fonts.widthBytes + bytes > kMaxWidthBytes) {
    for (auto& [_, known] : fonts.fonts) known->widths_.clear();
    widths_.clear();
    fonts.widthBytes = 0;
  }
  if (bytes <= kMaxWidthBytes && widths_.emplace(text, pixels).second) fonts.widthBytes += bytes;
  return pixels;
}

void PageFont::paint(cairo_t* cr, PangoLayout* layout, double x, double baseline) {
  cairo_move_to(cr, x, baseline - pango_layout_get_baseline(layout) / double(PANGO_SCALE));
  pango_cairo_show_layout(cr, layout);
}

double PageFont::draw(cairo_t* cr, const char* text, double x, double baseline) {
  Drawing& shared = drawing();
  int width = 0;
  if (shared.thread != std::this_thread::get_id() || std::strlen(text) > kMaxDrawnBytes) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, description_);
    pango_layout_set_text(layout, text, -1);
    paint(cr, layout, x, baseline);
    pango_layout_get_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width / double(PANGO_SCALE);
  }
  const DrawingKind kind = kindOf(cr);
  if (shared.context == nullptr || !(kind == shared.kind) || shared.runs >= kMaxDrawnRuns) {
    // Runs shaped for another kind of drawing would be shaped again anyway: they go.
    if (shared.context == nullptr) shared.context = pango_cairo_create_context(cr);
    pango_cairo_update_context(cr, shared.context);
    shared.kind = kind;
    shared.runs = 0;
    FontTable& fonts = table();
    std::vector<std::shared_ptr<PageFont>> kept;
    {
      std::lock_guard lock(fonts.mutex);
      for (auto& [_, known] : fonts.fonts) kept.push_back(known);
    }
    for (auto& known : kept) {
      for (auto& [_, layout] : known->drawn_) g_object_unref(layout);
      known->drawn_.clear();
    }
    for (auto& [_, layout] : drawn_) g_object_unref(layout);
    drawn_.clear();
  }
  auto [it, added] = drawn_.try_emplace(text, nullptr);
  if (added) {
    it->second = pango_layout_new(shared.context);
    pango_layout_set_font_description(it->second, description_);
    pango_layout_set_text(it->second, text, -1);
    ++shared.runs;
  }
  paint(cr, it->second, x, baseline);
  pango_layout_get_size(it->second, &width, nullptr);
  return width / double(PANGO_SCALE);
}

}  // namespace kit
