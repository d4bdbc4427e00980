/*
 * Keeps scaled copies in a list ordered most recently used first, with a map from key to list
 * position. A hit splices its entry to the front and eviction trims from the back. Drawing happens
 * outside the lock, so two threads may draw the same key; the later one returns its copy without
 * keeping it. Each entry holds one surface reference of its own, released by drop.
 */
#include "kit/ui/ScaledImageCache.h"

#include <cmath>
#include <iterator>

#include "kit/foundation/SharedState.h"
#include "kit/ui/Image.h"

namespace kit {

ScaledImageCache& ScaledImageCache::shared() {
  // The registered shared-state reset empties the cache and restores the 24 MiB limit.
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
  // Sizes are keyed in 1/256 pixels, so widths 100.0 and 100.001 share an entry (both round to
  // 25600).
  const Key key{image.serial(), std::llround(width * 256), std::llround(height * 256)};
  {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found != index_.end()) {
      // Splicing moves the node without invalidating the iterator the map holds.
      entries_.splice(entries_.begin(), entries_, found->second);
      return cairo_surface_reference(found->second->surface);
    }
  }
  // Drawn with the mutex released, so other lookups do not wait on the paint.
  cairo_surface_t* surface = drawScaled(image, width, height);
  if (surface == nullptr) return nullptr;
  const int pixelsHigh = cairo_image_surface_get_height(surface);
  // A 200 × 200 image drawn at 400 × 400 counts as enlarged.
  const bool enlarged = cairo_image_surface_get_width(surface) > image.pixelWidth() ||
                        pixelsHigh > image.pixelHeight();

  const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                            static_cast<std::size_t>(pixelsHigh);
  std::lock_guard lock(mutex_);
  // Larger than the whole cache (or its share of enlarged copies): used once, not kept.
  if (bytes > (enlarged ? limit_ / 4 : limit_)) return surface;
  auto found = index_.find(key);
  if (found != index_.end()) return surface;  // made twice at once: keep the first
  // The cache keeps its own reference; the one returned belongs to the caller.
  entries_.push_front(Entry{key, cairo_surface_reference(surface), bytes, enlarged});
  index_.emplace(key, entries_.begin());
  bytes_ += bytes;
  if (enlarged) enlargedBytes_ += bytes;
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
  // Maps image pixels onto the target: a 400-pixel-wide image drawn 200 wide is scaled by 0.5.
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

void ScaledImageCache::drop(std::list<Entry>::iterator entry) {
  bytes_ -= entry->bytes;
  if (entry->enlarged) enlargedBytes_ -= entry->bytes;
  cairo_surface_destroy(entry->surface);
  index_.erase(entry->key);
  entries_.erase(entry);
}

// First trims the least recently used entries of any kind to the total limit, then trims enlarged
// ones alone to a quarter of it.
void ScaledImageCache::evict() {
  while (bytes_ > limit_ && !entries_.empty()) drop(std::prev(entries_.end()));
  // The enlarged copies used least recently, from the back.
  auto it = entries_.end();
  while (enlargedBytes_ > limit_ / 4 && it != entries_.begin()) {
    --it;
    if (!it->enlarged) continue;
    // Post-increment leaves `it` on the entry after the dropped one, which stays valid, and the
    // next `--it` reaches the entry before it.
    const auto gone = it++;
    drop(gone);
  }
}

void ScaledImageCache::forget(std::uint64_t serial) {
  std::lock_guard lock(mutex_);
  // Keys order by serial first and sizes are never negative, so this serial's entries start here
  // and run together.
  auto it = index_.lower_bound(Key{serial, 0LL, 0LL});
  while (it != index_.end() && std::get<0>(it->first) == serial) {
    const auto entry = it->second;
    ++it;
    drop(entry);
  }
}

std::size_t ScaledImageCache::byteCount() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t ScaledImageCache::enlargedByteCount() const {
  std::lock_guard lock(mutex_);
  return enlargedBytes_;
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
  // Releases only the cache's own references; surfaces already handed to callers stay theirs.
  for (Entry& e : entries_) cairo_surface_destroy(e.surface);
  entries_.clear();
  index_.clear();
  bytes_ = 0;
  enlargedBytes_ = 0;
}

}  // namespace kit
