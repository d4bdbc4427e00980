/*
 * Builds Image objects from cairo surfaces, normalising each to an ARGB32 image surface that the
 * Image holds its own reference to, and assembles animated images from frame lists with sanitised
 * delays. Each Image takes a serial from a process-wide atomic counter when constructed. Its
 * destructor tells ScaledImageCache to forget that serial and then releases the surface. An
 * animated image uses its first frame's surface and scale as its own, so size and pixel queries
 * describe frame one. frameIndexAt maps a looping time onto frames by subtracting delays in turn,
 * and pixelAt reads one premultiplied pixel and divides its colour channels by alpha.
 */
#include "kit/ui/Image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

#include "kit/ui/ScaledImageCache.h"

namespace kit {

namespace {

// A reference to `surface` as ARGB32: the surface itself when it already is, else a copy.
cairo_surface_t* asArgb32(cairo_surface_t* surface) {
  // An ARGB32 image surface is shared by adding a reference rather than copied; either way the
  // caller owns the returned reference and must destroy it.
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
    return cairo_surface_reference(surface);
  }
  // Only image surfaces report a width and height here; any other surface type leaves both at 0
  // and yields nullptr.
  int w = 0;
  int h = 0;
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
    w = cairo_image_surface_get_width(surface);
    h = cairo_image_surface_get_height(surface);
  }
  if (w <= 0 || h <= 0) return nullptr;
  // A new cairo image surface starts fully transparent, so painting the source at the origin
  // converts its pixels into premultiplied ARGB32.
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

}  // namespace

ImagePtr Image::fromSurface(cairo_surface_t* surface, double scale) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_t* own = asArgb32(surface);
  if (!own) return nullptr;
  // The fast path can pass through an empty ARGB32 surface, so the size is checked again on the
  // converted surface.
  if (cairo_image_surface_get_width(own) <= 0 || cairo_image_surface_get_height(own) <= 0) {
    cairo_surface_destroy(own);
    return nullptr;
  }
  ImagePtr image(new Image());
  image->surface_ = own;
  // A non-positive, NaN or infinite scale becomes 1, so size() never divides by zero or by a
  // non-finite value.
  image->scale_ = (scale > 0 && std::isfinite(scale)) ? scale : 1;
  return image;
}

ImagePtr Image::animated(std::vector<ImagePtr> frames, std::vector<double> frameDelays) {
  std::vector<ImagePtr> kept;
  std::vector<double> delays;
  // A null frame is dropped together with its delay slot, so delays stay aligned with the kept
  // frames: frames {A, null, B} with delays {0.2, 0.3} give frames {A, B} with delays {0.2, 0.1},
  // because B at index 2 has no delay.
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i]) continue;
    double d = i < frameDelays.size() ? frameDelays[i] : 0;
    kept.push_back(frames[i]);
    delays.push_back(d > 0 && std::isfinite(d) ? d : 0.1);
  }
  if (kept.empty()) return nullptr;
  ImagePtr image(new Image());
  // The animated image holds its own reference to the first frame's surface, which its destructor
  // releases; frames_ keeps every frame alive as well.
  image->surface_ = cairo_surface_reference(kept.front()->surface());
  image->scale_ = kept.front()->scale();
  image->frames_ = std::move(kept);
  image->delays_ = std::move(delays);
  for (double d : image->delays_) image->duration_ += d;
  return image;
}

Image::Image() {
  // The pre-increment makes serials start at 1, and the atomic counter gives distinct serials even
  // when images are constructed concurrently.
  static std::atomic<std::uint64_t> next{0};
  serial_ = ++next;
}

Image::~Image() {
  // Scaled copies keyed by this serial are dropped before the surface is released.
  ScaledImageCache::shared().forget(serial_);
  if (surface_) cairo_surface_destroy(surface_);
}

int Image::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Image::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

// 200x100 pixels at scale 2 give 100x50 points.
Size Image::size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }

cairo_surface_t* Image::surface() const { return surface_; }

size_t Image::frameIndexAt(double seconds) const {
  if (frames_.empty() || duration_ <= 0) return 0;
  // fmod keeps the sign of `seconds`, so a negative time is shifted into [0, duration): with
  // delays {0.1, 0.2}, 0.75 gives t 0.15 and frame 1, and -0.05 gives t 0.25 and also frame 1.
  double t = std::fmod(seconds, duration_);
  if (t < 0) t += duration_;
  for (size_t i = 0; i < delays_.size(); ++i) {
    if (t < delays_[i]) return i;
    t -= delays_[i];
  }
  // Reached only when rounding leaves t at or past the last delay; the last frame is shown.
  return delays_.size() - 1;
}

const Image& Image::frameAt(double seconds) const {
  if (frames_.empty()) return *this;
  return *frames_[frameIndexAt(seconds)];
}

unsigned Image::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return 0;
  // Flushing first makes pending drawing visible in the raw pixel data.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  // The pixel is read as one native-endian 32-bit word, which is how cairo stores ARGB32, so alpha
  // is the top byte.
  unsigned px = *reinterpret_cast<const unsigned*>(data + static_cast<std::ptrdiff_t>(y) * stride +
                                                   static_cast<std::ptrdiff_t>(x) * 4);
  unsigned a = px >> 24;
  if (a == 0) return 0;
  // Un-premultiplies with rounding, clamped to 255: with a = 128 and c = 64, (16320 + 64) / 128 =
  // 128.
  auto un = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
  unsigned r = un((px >> 16) & 0xff), g = un((px >> 8) & 0xff), b = un(px & 0xff);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace kit
