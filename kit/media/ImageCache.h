#pragma once
// The image loader's caches: decoded images in memory (least recently used go first once a
// byte budget is spent) and the downloaded bytes on disk, unchanged, in Library/Caches/ImageCache
// under a file named after the address. Both are keyed by the absolute address.
//
// The disk store may be emptied under it at any time (the settings screen clears Caches): a file
// that is gone is a miss, and the folder is made again at the next store.

#include <cstddef>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/ui/Image.h"

namespace kit {

enum class ImageCacheType { None, Disk, Memory };

class ImageCache {
 public:
  static constexpr size_t kDefaultMaxMemoryCost = size_t{64} * 1024 * 1024;

  static ImageCache& shared();
  // `folder` empty: Library/Caches/ImageCache of the app home at the time of each use.
  explicit ImageCache(std::filesystem::path folder = {});
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // Switching the memory store off empties it; nothing is kept in memory until it is switched on.
  void setMemoryCacheEnabled(bool enabled);
  bool isMemoryCacheEnabled() const;
  void setMaxMemoryCost(size_t bytes);
  size_t memoryCost() const;
  ImagePtr imageFromMemoryCache(const std::string& key);
  void storeImageInMemory(const ImagePtr& image, const std::string& key);
  void clearMemory();
  // Bytes of decoded pixels an image holds (every frame of an animated one).
  static size_t costOf(const Image& image);

  std::filesystem::path diskFolder() const;
  std::filesystem::path diskPathForKey(const std::string& key) const;
  // The stored bytes, unchanged; nullopt when none are stored (or they were removed).
  std::optional<std::string> diskImageData(const std::string& key) const;
  // Whether bytes are stored for `key`, without reading them (one look at the file system).
  bool hasDiskImageData(const std::string& key) const;
  // The stored bytes decoded (a GIF with all its frames), also kept in memory; nullptr on a miss
  // or when the bytes do not decode.
  ImagePtr imageFromDiskCache(const std::string& key);
  bool storeImageDataToDisk(std::string_view bytes, const std::string& key);
  void removeImage(const std::string& key);
  void clearDisk();

 private:
  void evictLocked();

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  bool memoryEnabled_ = true;
  size_t maxCost_ = kDefaultMaxMemoryCost;
  size_t cost_ = 0;
  // Most recently used first.
  std::list<std::pair<std::string, ImagePtr>> lru_;
  std::unordered_map<std::string, std::list<std::pair<std::string, ImagePtr>>::iterator> index_;
};

}  // namespace kit
