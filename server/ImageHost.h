#pragma once
// The image host: generated pictures (drawn on first request, then kept) and pictures members
// uploaded, served by path. Thread-safe: requests for images run on many threads at once.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/ContentModel.h"
#include "server/ImageProbe.h"

namespace mirthly::server {

struct HostedImage {
  std::shared_ptr<const std::string> bytes;
  std::string contentType;
};

class ImageHost {
 public:
  void add(const std::string& path, const ImageRecipe& recipe);
  // Stores an uploaded picture under a new path of its own, which is returned.
  std::string addUpload(std::string bytes, const ImageInfo& info);
  bool has(const std::string& path) const;
  // Size of a hosted picture, read from its recipe or its uploaded bytes.
  std::optional<ImageInfo> info(const std::string& path) const;
  // The picture at `path`, or nullopt when the host has none there.
  std::optional<HostedImage> get(const std::string& path);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ImageRecipe> recipes_;
  std::map<std::string, HostedImage> ready_;
  std::map<std::string, ImageInfo> uploads_;
  long long uploadCount_ = 0;
  // One picture is drawn at a time: drawing is quick, and text drawing shares font caches.
  std::mutex paintMutex_;
};

}  // namespace mirthly::server
