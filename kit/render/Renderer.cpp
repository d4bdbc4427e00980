/*
 * Paints a window onto a cairo context by walking its view tree depth first. Each view enters its
 * layer's space, then draws its shadow, clip, background, its own draw(), its plain sublayers, its
 * subviews and its border, and is composited through a group when faded or masked. paint wraps
 * this with a black backdrop when no top-level view covers the window opaquely, adds the status
 * bar and keyboard overlays, then calls framePainted. render and paintRegion drive paint into a
 * new image or through a clip, and movePixels shifts already painted pixels in place. Every step
 * reads layer presentation values at one media time t.
 */
#include "kit/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kit/render/SystemOverlays.h"
#include "kit/ui/Application.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/Path.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

// cairo_new_path comes first so that a path left over from an earlier step does not join the
// rounded rectangle.
void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
  cairo_new_path(cr);
  Path::roundedRect(r, radius).addToCairo(cr);
}

// The extra alpha multiplies the colour's own alpha: a colour at 0.8 painted with alpha 0.25 lands
// at 0.2.
void setColor(cairo_t* cr, const Color& c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

// Moves `cr` from the superlayer's space into the layer's bounds space.
void enterLayerSpace(cairo_t* cr, const Layer::Presentation& p, Point anchor) {
  // The order is position, then the transform about that point, then a shift that puts the anchor
  // point of bounds at the origin. With anchor (0.5, 0.5), bounds 0,0,100,40 and position (50,
  // 20), an identity transform gives a net translation of zero.
  cairo_translate(cr, p.position.x, p.position.y);
  if (!p.transform.isIdentity()) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, p.transform.a, p.transform.b, p.transform.c, p.transform.d,
                      p.transform.tx, p.transform.ty);
    cairo_transform(cr, &m);
  }
  cairo_translate(cr, -p.bounds.x() - anchor.x * p.bounds.width(),
                  -p.bounds.y() - anchor.y * p.bounds.height());
}

// A transform with a determinant near zero, such as a scale of 0, cannot be applied without cairo
// putting the context in an error state, so callers skip the whole subtree.
bool invertible(const Layer::Presentation& p) {
  const AffineTransform& t = p.transform;
  return std::fabs(t.a * t.d - t.b * t.c) > 1e-12;
}

// Whether `r` (user space) can show inside the current clip.
bool visibleInClip(cairo_t* cr, const Rect& r) {
  double x0, y0, x1, y1;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  // Clip extents are a bounding box, so this may report visible when the clip's real shape misses
  // r, but never the other way round.
  return r.maxX() > x0 && r.minX() < x1 && r.maxY() > y0 && r.minY() < y1;
}

void drawShadow(cairo_t* cr, const Layer& layer, const Rect& bounds, double radius) {
  double opacity = layer.shadowOpacity();
  if (opacity <= 0) return;
  Size off = layer.shadowOffset();
  double blur = std::max(0.0, layer.shadowRadius());
  // A soft edge from a few widening copies of the shape.
  int steps = blur > 0 ? 4 : 1;
  for (int i = 0; i < steps; ++i) {
    // With blur 8, the four copies grow by -4, -4/3, 4/3 and 4 points, each drawn at a quarter of
    // the opacity, so their overlap builds the soft edge. Only the outward copies enlarge the
    // corner radius.
    double grow = steps == 1 ? 0 : blur * (double(i) / (steps - 1) - 0.5);
    roundedRectPath(cr, bounds.offsetBy(off.width, off.height).insetBy(-grow, -grow),
                    radius + std::max(0.0, grow));
    setColor(cr, layer.shadowColor(), opacity / steps);
    cairo_fill(cr);
  }
}

void paintLayerTree(cairo_t* cr, Layer& layer, double t);

// The layer's own content (background, shape) and its sublayers, in its bounds space.
void paintSublayers(cairo_t* cr, Layer& layer, double t) {
  // The loop runs over a copy of the sublayer list, so a draw that adds or removes sublayers does
  // not invalidate the iteration.
  for (const auto& sub : std::vector<std::shared_ptr<Layer>>(layer.sublayers())) {
    if (!sub->isHidden()) paintLayerTree(cr, *sub, t);
  }
}

void paintLayerTree(cairo_t* cr, Layer& layer, double t) {
  Layer::Presentation p = layer.presentation(t);
  // A fully transparent layer draws nothing, so its whole subtree is skipped.
  if (p.opacity <= 0 || !invertible(p)) return;
  cairo_save(cr);
  enterLayerSpace(cr, p, layer.anchorPoint());
  // Below full opacity the content is painted into a group and composited once, so overlapping
  // children do not show through one another.
  bool group = p.opacity < 1;
  if (group) cairo_push_group(cr);
  Rect b = p.bounds;
  // The shadow is drawn before the clip is set, so masksToBounds does not cut away the part of the
  // shadow outside bounds.
  drawShadow(cr, layer, b, layer.cornerRadius());
  if (layer.masksToBounds()) {
    roundedRectPath(cr, b, layer.cornerRadius());
    cairo_clip(cr);
  }
  if (!p.backgroundColor.isClear()) {
    roundedRectPath(cr, b, layer.cornerRadius());
    setColor(cr, p.backgroundColor);
    cairo_fill(cr);
  }
  GraphicsContext context(cr, t);
  layer.drawInContext(context, t);
  paintSublayers(cr, layer, t);
  if (layer.borderWidth() > 0) {
    double w = layer.borderWidth();
    // The stroke is centred on a rectangle inset by half the width, so a 2-point border fills
    // exactly the outer 2 points of bounds, with the corner radius reduced to match.
    roundedRectPath(cr, b.insetBy(w / 2, w / 2), std::max(0.0, layer.cornerRadius() - w / 2));
    cairo_set_line_width(cr, w);
    setColor(cr, layer.borderColor());
    cairo_stroke(cr);
  }
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, p.opacity);
  }
  cairo_restore(cr);
}

// Whether `view` paints every pixel of `area` (its superview's coordinates) opaque at `t`: shown,
// unfaded, untransformed, square-cornered, unmasked, an opaque background over all of it.
bool coversOpaque(const View& view, const Rect& area, double t) {
  if (view.isHidden()) return false;
  const Layer& layer = *view.layer();
  const Layer::Presentation p = layer.presentation(t);
  if (p.opacity < 1 || p.backgroundColor.alpha < 1 || !p.transform.isIdentity() ||
      layer.cornerRadius() > 0 || layer.mask()) {
    return false;
  }
  const Point a = layer.anchorPoint();
  // The frame comes from position and anchor: position (160, 240), anchor (0.5, 0.5) and 320 by
  // 480 bounds give frame 0,0,320,480.
  const Rect frame{p.position.x - a.x * p.bounds.width(), p.position.y - a.y * p.bounds.height(),
                   p.bounds.width(), p.bounds.height()};
  return frame.minX() <= area.minX() && frame.minY() <= area.minY() &&
         frame.maxX() >= area.maxX() && frame.maxY() >= area.maxY();
}

}  // namespace

void Renderer::paintView(cairo_t* cr, View& view, double t) {
  if (view.isHidden()) return;
  Layer& layer = *view.layer();
  Layer::Presentation p = layer.presentation(t);
  if (p.opacity <= 0 || !invertible(p)) return;
  cairo_save(cr);
  enterLayerSpace(cr, p, layer.anchorPoint());
  Rect b = p.bounds;
  bool group = p.opacity < 1;
  bool masked = layer.mask() != nullptr;
  // A mask needs the content in its own group so it can be masked afterwards, and a faded view
  // needs one for its alpha; a single push serves both until the mask step.
  if (group || masked) cairo_push_group(cr);

  drawShadow(cr, layer, b, layer.cornerRadius());
  if (layer.masksToBounds()) {
    roundedRectPath(cr, b, layer.cornerRadius());
    cairo_clip(cr);
  }
  // This is tested after the clip is set, so a view whose bounds lie outside the visible area
  // skips its background, its drawing and its sublayers.
  bool ownVisible = visibleInClip(cr, b);
  if (ownVisible) {
    if (!p.backgroundColor.isClear()) {
      roundedRectPath(cr, b, layer.cornerRadius());
      setColor(cr, p.backgroundColor);
      cairo_fill(cr);
    }
    // The save and restore around draw() keep any source, path or transform changes the view makes
    // from reaching its sublayers and subviews.
    cairo_save(cr);
    GraphicsContext context(cr, t);
    {
      CurrentContextScope scope(&context);
      view.draw(context, b);
    }
    cairo_restore(cr);
    paintSublayers(cr, layer, t);
  }
  // A view that clips and is off screen has nothing to show below it either.
  if (ownVisible || !layer.masksToBounds()) {
    // Subviews paint after sublayers, so they appear above them, and before the border, which sits
    // on top of both. The list is copied for the same reason as the sublayers.
    for (const auto& sub : std::vector<std::shared_ptr<View>>(view.subviews())) {
      paintView(cr, *sub, t);
    }
  }
  if (ownVisible && layer.borderWidth() > 0) {
    double w = layer.borderWidth();
    roundedRectPath(cr, b.insetBy(w / 2, w / 2), std::max(0.0, layer.cornerRadius() - w / 2));
    cairo_set_line_width(cr, w);
    setColor(cr, layer.borderColor());
    cairo_stroke(cr);
  }

  if (masked) {
    // The content group is popped and the mask layer tree is painted into a group of its own. If
    // the view is also faded, a fresh group is pushed so that cairo_mask lands in it and the alpha
    // step below applies to the masked result.
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group(cr);
    paintLayerTree(cr, *layer.mask(), t);
    cairo_pattern_t* mask = cairo_pop_group(cr);
    if (group) cairo_push_group(cr);
    cairo_set_source(cr, content);
    // cairo_mask uses the mask's alpha channel, so wherever the mask layer painted nothing, the
    // content vanishes.
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_pattern_destroy(content);
  }
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, p.opacity);
  }
  cairo_restore(cr);
}

void Renderer::paint(cairo_t* cr, Window& window, const RenderOptions& options) {
  // NaN stands for now; any other value, even one in the past, renders the frame at exactly that
  // time.
  double t = std::isnan(options.time) ? currentMediaTime() : options.time;
  // Layout runs first, so the coverage test and the painting both read current frames.
  window.layoutPass();
  Rect b = window.bounds();
  cairo_save(cr);
  // The screen behind the app is black; an app window normally covers it with an opaque view,
  // and then nothing of the black would show.
  const bool covered =
      std::any_of(window.subviews().begin(), window.subviews().end(),
                  [&](const std::shared_ptr<View>& sub) { return coversOpaque(*sub, b, t); });
  if (!covered) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, b.width(), b.height());
    cairo_fill(cr);
  }
  // The shared_ptr keeps the window alive for the whole paint, even if a draw drops the last other
  // reference to it.
  auto keep = window.shared_from_this();
  paintView(cr, window, t);
  cairo_restore(cr);
  // The overlays are drawn outside the save and restore around the view tree, so they sit above
  // every view.
  if (options.statusBar && !Application::shared().isStatusBarHidden()) {
    overlays::drawStatusBar(cr, b.width());
  }
  if (options.keyboard && window.isKeyboardVisible()) {
    const auto responder = window.firstResponder();
    // Without a text input as first responder, the default keyboard and return key are drawn.
    const TextInput* input = TextInput::of(responder.get());
    overlays::drawKeyboard(cr, window.keyboardFrame(),
                           input ? input->keyboardType() : KeyboardType::Default,
                           input ? input->returnKeyType() : ReturnKeyType::Default);
  }
  window.framePainted();
}

void Renderer::paintRegion(cairo_t* cr, Window& window, const std::vector<Rect>& region,
                           const RenderOptions& options) {
  // An empty region returns before paint, so nothing is laid out and framePainted is not called.
  if (region.empty()) return;
  cairo_save(cr);
  cairo_new_path(cr);
  for (const Rect& r : region) cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
  // The clip is the union of the rectangles; paint then draws everything, but only these pixels
  // change.
  cairo_clip(cr);
  paint(cr, window, options);
  cairo_restore(cr);
}

void Renderer::movePixels(cairo_surface_t* frame, const WindowMove& move, double scale) {
  const int width = cairo_image_surface_get_width(frame);
  const int height = cairo_image_surface_get_height(frame);
  // Converts points to pixels clamped to the surface: at scale 2, 10.3 points becomes pixel 21,
  // and anything past the edge becomes width or height.
  const auto pixel = [scale](double v, int most) {
    return std::clamp(static_cast<int>(std::lround(v * scale)), 0, most);
  };
  const int x0 = pixel(move.rect.minX(), width), x1 = pixel(move.rect.maxX(), width);
  const int y0 = pixel(move.rect.minY(), height), y1 = pixel(move.rect.maxY(), height);
  const int dx = static_cast<int>(std::lround(move.delta.x * scale));
  const int dy = static_cast<int>(std::lround(move.delta.y * scale));
  // The source pixels whose place after the move stays inside the rectangle.
  const int sx0 = x0 + std::max(0, -dx), sx1 = x1 - std::max(0, dx);
  const int sy0 = y0 + std::max(0, -dy), sy1 = y1 - std::max(0, dy);
  // With x0 = 0, x1 = 100 and dx = 30, source pixels 0 to 70 move to 30 to 100. When the shift is
  // as large as the rectangle, nothing stays inside and the surface is left untouched.
  if (sx1 <= sx0 || sy1 <= sy0) return;
  cairo_surface_flush(frame);
  std::uint8_t* data = cairo_image_surface_get_data(frame);
  const std::ptrdiff_t stride = cairo_image_surface_get_stride(frame);
  // Each pixel is 4 bytes, as in CAIRO_FORMAT_ARGB32; memmove handles the overlap within a row.
  const auto bytes = static_cast<size_t>(sx1 - sx0) * 4;
  const auto copyRow = [&](int y) {
    std::memmove(data + (y + dy) * stride + std::ptrdiff_t(sx0 + dx) * 4,
                 data + y * stride + std::ptrdiff_t(sx0) * 4, bytes);
  };
  // Rows go in the order that never reads a row already written.
  if (dy > 0) {
    for (int y = sy1 - 1; y >= sy0; --y) copyRow(y);
  } else {
    for (int y = sy0; y < sy1; ++y) copyRow(y);
  }
  // The whole rectangle is marked dirty, including the strip the move left holding stale pixels.
  cairo_surface_mark_dirty_rectangle(frame, x0, y0, x1 - x0, y1 - y0);
}

ImagePtr Renderer::render(Window& window, const RenderOptions& options) {
  double scale = options.scale > 0 ? options.scale : Screen::main().scale();
  Rect b = window.bounds();
  // The pixel size rounds up and is at least 1 by 1: a width of 100.3 points at scale 3 gives 301
  // pixels.
  int w = std::max(1, static_cast<int>(std::ceil(b.width() * scale)));
  int h = std::max(1, static_cast<int>(std::ceil(b.height() * scale)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  // Scaling here lets paint work in points.
  cairo_scale(cr, scale, scale);
  paint(cr, window, options);
  // Drawing is finished and flushed before the image is made from the surface.
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  ImagePtr image = Image::fromSurface(surface, scale);
  cairo_surface_destroy(surface);
  return image;
}

bool Renderer::writePng(const Image& image, const std::filesystem::path& path) {
  // Writes the image's surface at its pixel size; returns false for any cairo failure, such as an
  // unwritable path.
  return cairo_surface_write_to_png(image.surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool Renderer::writePng(Window& window, const std::filesystem::path& path,
                        const RenderOptions& options) {
  ImagePtr image = render(window, options);
  // A null image gives false without touching the file.
  return image && writePng(*image, path);
}

}  // namespace kit
