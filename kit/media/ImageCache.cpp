/*
 * Keeps decoded images in memory and encoded bytes on disk. The memory side is a list ordered most
 * recently used first, a map from each key to its list position, and a running byte cost; all of
 * them are read and changed only under mutex_, and evictLocked trims them after every store or
 * budget change. The disk side takes no lock: each key becomes a file named by the SHA-256 hex of
 * the key. imageFromDiskCache reads that file, decodes it with every GIF frame and puts the result
 * in memory.
 */
#include "kit/media/ImageCache.h"

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/SharedState.h"
#include "kit/media/Digest.h"
#include "kit/media/ImageData.h"

namespace kit {

ImageCache& ImageCache::shared() {
  static ImageCache cache;
  // The disk store lives in the app home, which each test has afresh.
  [[maybe_unused]] static const bool registered = SharedState::registerReset("ImageCache", [] {
    // Switching off empties the list, the map and the cost; switching back on lets stores resume.
    cache.setMemoryCacheEnabled(false);
    cache.setMemoryCacheEnabled(true);
    cache.setMaxMemoryCost(kDefaultMaxMemoryCost);
  });
  return cache;
}

ImageCache::ImageCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

void ImageCache::setMemoryCacheEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  memoryEnabled_ = enabled;
  if (!enabled) {
    lru_.clear();
    index_.clear();
    cost_ = 0;
  }
}

bool ImageCache::isMemoryCacheEnabled() const {
  std::lock_guard lock(mutex_);
  return memoryEnabled_;
}

void ImageCache::setMaxMemoryCost(size_t bytes) {
  std::lock_guard lock(mutex_);
  maxCost_ = bytes;
  evictLocked();
}

size_t ImageCache::memoryCost() const {
  std::lock_guard lock(mutex_);
  return cost_;
}

size_t ImageCache::costOf(const Image& image) {
  // Four bytes a pixel, counted once per frame: 100×50 pixels with 3 frames costs 100*50*4*3 =
  // 60000 bytes, and a still image counts as one frame.
  const size_t frame = static_cast<size_t>(image.pixelWidth()) * image.pixelHeight() * 4;
  return frame * (image.images().empty() ? 1 : image.images().size());
}

ImagePtr ImageCache::imageFromMemoryCache(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // Moving the hit to the front marks it most recently used; splice keeps the iterator held in the
  // map valid.
  lru_.splice(lru_.begin(), lru_, it->second);
  return it->second->second;
}

void ImageCache::storeImageInMemory(const ImagePtr& image, const std::string& key) {
  if (!image) return;
  // The cost needs no lock, so it is worked out before taking one.
  const size_t cost = costOf(*image);
  std::lock_guard lock(mutex_);
  if (!memoryEnabled_) return;
  // An entry already stored under the key is taken out first, with its cost, so that cost_ stays
  // the sum of the listed images; a replacement too large for the budget then leaves the key
  // absent.
  if (auto it = index_.find(key); it != index_.end()) {
    cost_ -= costOf(*it->second->second);
    lru_.erase(it->second);
    index_.erase(it);
  }
  // An image larger than the whole budget would only push everything else out.
  if (cost > maxCost_) return;
  lru_.emplace_front(key, image);
  index_[key] = lru_.begin();
  cost_ += cost;
  evictLocked();
}

void ImageCache::evictLocked() {
  // Drops from the back until the total fits: with a budget of 100 and entries costing 60 (front)
  // and 50 (back), the 50 goes and 60 remains.
  while (cost_ > maxCost_ && !lru_.empty()) {
    cost_ -= costOf(*lru_.back().second);
    index_.erase(lru_.back().first);
    lru_.pop_back();
  }
}

void ImageCache::clearMemory() {
  std::lock_guard lock(mutex_);
  lru_.clear();
  index_.clear();
  cost_ = 0;
}

std::filesystem::path ImageCache::diskFolder() const {
  // An empty folder_ is resolved on every call, so a change of app home is followed without a new
  // cache.
  return folder_.empty() ? paths::caches() / "ImageCache" : folder_;
}

std::filesystem::path ImageCache::diskPathForKey(const std::string& key) const {
  // Hashing gives a file name of one fixed form, whatever characters the address holds.
  return diskFolder() / sha256Hex(key);
}

std::optional<std::string> ImageCache::diskImageData(const std::string& key) const {
  if (key.empty()) return std::nullopt;
  return files::readBytes(diskPathForKey(key));
}

bool ImageCache::hasDiskImageData(const std::string& key) const {
  if (key.empty()) return false;
  std::error_code error;
  // The error_code form gives false for a missing folder instead of throwing.
  return std::filesystem::is_regular_file(diskPathForKey(key), error);
}

ImagePtr ImageCache::imageFromDiskCache(const std::string& key) {
  const std::optional<std::string> data = diskImageData(key);
  if (!data) return nullptr;
  // Full size, with no fit width; a null image from undecodable bytes is not stored, since
  // storeImageInMemory returns on null.
  ImagePtr image = animatedGIFWithData(*data);
  storeImageInMemory(image, key);
  return image;
}

bool ImageCache::storeImageDataToDisk(std::string_view bytes, const std::string& key) {
  if (key.empty()) return false;
  const std::filesystem::path folder = diskFolder();
  // Made again at each store, since the folder may have been removed since the last one.
  if (!files::createDirectories(folder)) return false;
  // Written beside and renamed over: a reader never sees half of the bytes.
  return files::writeAtomically(folder / sha256Hex(key), bytes);
}

void ImageCache::removeImage(const std::string& key) {
  {
    // The memory entry goes under the lock; the file is removed after the lock is released.
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
      cost_ -= costOf(*it->second->second);
      lru_.erase(it->second);
      index_.erase(it);
    }
  }
  if (!key.empty()) files::remove(diskPathForKey(key));
}

void ImageCache::clearDisk() {
  const std::filesystem::path folder = diskFolder();
  files::remove(folder);
  files::createDirectories(folder);
}

}  // namespace kit
