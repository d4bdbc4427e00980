/*
 * Renders SVG text into an Image with librsvg. The document's intrinsic size, times the scale, is
 * checked with decodableSize, and a surface of that many pixels is made. The document is then
 * drawn through a context scaled by the same factor, so librsvg lays it out in points. Each
 * failure returns nullptr after freeing the error and the handle.
 */
#include "kit/media/SvgImage.h"

#include <cmath>

#include <librsvg/rsvg.h>

#include "kit/codec/ImageFormat.h"
#include "kit/codec/Pixels.h"

namespace kit {

namespace {

// The intrinsic size in CSS pixels (our points): width and height when given in absolute units,
// else the view box.
bool intrinsicSize(RsvgHandle* handle, double& width, double& height) {
  // This call succeeds only when width and height are both in absolute units; otherwise the view
  // box supplies the size.
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return true;
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox,
                                       &viewBox);
  if (!hasViewBox) return false;
  width = viewBox.width;
  height = viewBox.height;
  return true;
}

}  // namespace

ImagePtr imageFromSvg(std::string_view svg, double scale) {
  // Written as !(scale > 0), the test also rejects NaN.
  if (svg.empty() || !(scale > 0) || !std::isfinite(scale)) return nullptr;
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return nullptr;
  }
  double width = 0, height = 0;
  ImagePtr image;
  // Capping at 1e9 before the cast keeps a huge size from overflowing long long; decodableSize
  // then refuses it. For example, width 100 at scale 2.5 asks for 250 pixels.
  if (intrinsicSize(handle, width, height) && width > 0 && height > 0 &&
      decodableSize(static_cast<long long>(std::ceil(std::min(width * scale, 1e9))),
                    static_cast<long long>(std::ceil(std::min(height * scale, 1e9))))) {
    cairo_surface_t* surface = pixels::newSurface(static_cast<int>(std::ceil(width * scale)),
                                                  static_cast<int>(std::ceil(height * scale)));
    if (surface) {
      cairo_t* cr = cairo_create(surface);
      cairo_scale(cr, scale, scale);
      // The viewport is in points, since cairo_scale already maps points to pixels.
      const RsvgRectangle viewport{0, 0, width, height};
      if (rsvg_handle_render_document(handle, cr, &viewport, &error)) {
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        image = Image::fromSurface(surface, scale);
      } else {
        cairo_destroy(cr);
      }
      cairo_surface_destroy(surface);
    }
  }
  if (error) g_error_free(error);
  g_object_unref(handle);
  return image;
}

}  // namespace kit
