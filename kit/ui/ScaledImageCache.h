#pragma once
// Pictures drawn at another size than their pixels (an image host's picture in a smaller or a
// larger box), scaled once per picture and drawn size with a good filter and kept, so a frame
// copies the scaled pixels one to one instead of filtering the whole picture again. Bounded in
// bytes; the copies used least recently go first, and a picture's copies go with it. A copy
// larger than its picture holds more memory than the picture itself: those copies together keep
// within a quarter of the bound (about a screen of scale-2 pictures), the least recently used of
// them going first.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

namespace kit {

class Image;

class ScaledImageCache {
 public:
  static ScaledImageCache& shared();

  // `image` (a still image or one frame) scaled to `width` × `height` pixels (the bitmap is those
  // rounded up); a new reference the caller destroys, or null when it cannot be made.
  cairo_surface_t* scaled(const Image& image, double width, double height);
  // The same scaling without the cache: a new surface of `width` × `height` pixels (rounded up),
  // or null when cairo refuses it.
  static cairo_surface_t* drawScaled(const Image& image, double width, double height);
  // Drops the copies of the image with this serial (the image is going).
  void forget(std::uint64_t serial);

  std::size_t byteCount() const;
  // The bytes of the copies larger than their pictures.
  std::size_t enlargedByteCount() const;
  std::size_t entryCount() const;
  // 24 MiB by default: about eight screens of scale-2 pictures.
  void setByteLimit(std::size_t bytes);
  void removeAll();

 private:
  ScaledImageCache() = default;
  // The image's serial and the drawn size in 1/256 pixels.
  using Key = std::tuple<std::uint64_t, long long, long long>;
  struct Entry {
    Key key;
    cairo_surface_t* surface;
    std::size_t bytes;
    bool enlarged;
  };
  void evict();
  void drop(std::list<Entry>::iterator entry);

  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::map<Key, std::list<Entry>::iterator> index_;
  std::size_t bytes_ = 0;
  std::size_t enlargedBytes_ = 0;
  std::size_t limit_ = std::size_t{24} << 20;
};

}  // namespace kit
