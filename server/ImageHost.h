#pragma once
// The image host: generated pictures (drawn on first request, then kept in memory) and pictures
// members uploaded (kept on disk, `UploadStore`), served by path. Thread-safe: requests for
// images run on many threads at once.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/ContentModel.h"
#include "server/ImageProbe.h"
#include "server/UploadStore.h"

namespace mirthly::server {

struct HostedImage {
  std::shared_ptr<const std::string> bytes;
  std::string contentType;
};

// Where an uploaded picture lies in the upload store, and its type.
struct StoredUpload {
  UploadStore::Place place;
  std::string contentType;
};

class ImageHost {
 public:
  void add(const std::string& path, const ImageRecipe& recipe);
  // Stores an uploaded picture under a new path of its own, which is returned; throws
  // UploadStore::Full when there is no room for it, std::runtime_error when it cannot be stored.
  std::string addUpload(std::string_view bytes, const ImageInfo& info);
  void limitUploads(size_t bytes) { store_.setLimit(bytes); }
  // The uploaded picture at `path`, read from uploadStore(); nullopt when there is none.
  std::optional<StoredUpload> upload(const std::string& path) const;
  const UploadStore& uploadStore() const { return store_; }
  bool has(const std::string& path) const;
  // Size of a hosted picture, read from its recipe or its uploaded bytes.
  std::optional<ImageInfo> info(const std::string& path) const;
  // The generated picture at `path`, or nullopt when the host has none there.
  std::optional<HostedImage> get(const std::string& path);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ImageRecipe> recipes_;
  std::map<std::string, HostedImage> ready_;
  struct Upload {
    ImageInfo info;
    UploadStore::Place place;
  };
  std::map<std::string, Upload> uploads_;
  UploadStore store_;
  long long uploadCount_ = 0;
  // One picture is drawn at a time: drawing is quick, and text drawing shares font caches.
  std::mutex paintMutex_;
};

}  // namespace mirthly::server
