#include "kit/ui/ScaledImageCache.h"

#include <cmath>

#include "kit/foundation/SharedState.h"
#include "kit/ui/Image.h"

namespace kit {

ScaledImageCache& ScaledImageCache::shared() {
  static ScaledImageCache* cache = new ScaledImageCache();  // images may go after exit begins
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("ScaledImageCache", [] {
        cache->removeAll();
        cache->setByteLimit(std::size_t{24} << 20);
      });
  return *cache;
}

cairo_surface_t* ScaledImageCache::scaled(const Image& image, double width, double height) {
  if (!(width > 0) || !(height > 0) || width > 32767 || height > 32767 || image.pixelWidth() <= 0 ||
      image.pixelHeight() <= 0) {
    return nullptr;
  }
  const Key key{image.serial(), std::llround(width * 256), std::llround(height * 256)};
  {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found != index_.end()) {
      entries_.splice(entries_.begin(), entries_, found->second);
      return cairo_surface_reference(found->second->surface);
    }
  }
  cairo_surface_t* surface = drawScaled(image, width, height);
  if (surface == nullptr) return nullptr;
  const int pixelsHigh = cairo_image_surface_get_height(surface);

  const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                            static_cast<std::size_t>(pixelsHigh);
  std::lock_guard lock(mutex_);
  if (bytes > limit_) return surface;  // larger than the whole cache: used once, not kept
  auto found = index_.find(key);
  if (found != index_.end()) return surface;  // made twice at once: keep the first
  entries_.push_front(Entry{key, cairo_surface_reference(surface), bytes});
  index_.emplace(key, entries_.begin());
  bytes_ += bytes;
  evict();
  return surface;
}

cairo_surface_t* ScaledImageCache::drawScaled(const Image& image, double width, double height) {
  const int pixelsWide = static_cast<int>(std::ceil(width));
  const int pixelsHigh = static_cast<int>(std::ceil(height));
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, width / image.pixelWidth(), height / image.pixelHeight());
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  // As a frame draws a picture: a good filter, edges padded.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

void ScaledImageCache::evict() {
  while (bytes_ > limit_ && !entries_.empty()) {
    Entry& last = entries_.back();
    bytes_ -= last.bytes;
    cairo_surface_destroy(last.surface);
    index_.erase(last.key);
    entries_.pop_back();
  }
}

void ScaledImageCache::forget(std::uint64_t serial) {
  std::lock_guard lock(mutex_);
  auto it = index_.lower_bound(Key{serial, 0LL, 0LL});
  while (it != index_.end() && std::get<0>(it->first) == serial) {
    bytes_ -= it->second->bytes;
    cairo_surface_destroy(it->second->surface);
    entries_.erase(it->second);
    it = index_.erase(it);
  }
}

std::size_t ScaledImageCache::byteCount() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t ScaledImageCache::entryCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void ScaledImageCache::setByteLimit(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  limit_ = bytes;
  evict();
}

void ScaledImageCache::removeAll() {
  std::lock_guard lock(mutex_);
  for (Entry& e : entries_) cairo_surface_destroy(e.surface);
  entries_.clear();
  index_.clear();
  bytes_ = 0;
}

}  // namespace kit
