/*
 * Keeps three path-keyed maps under one mutex: recipes to draw, pictures already drawn from them,
 * and uploads placed in the upload store. get draws a missing picture under a second lock and
 * caches the shared bytes; add drops that cache so a replaced recipe is drawn again.
 */
#include "server/ImageHost.h"

#include "server/ImagePainter.h"

namespace mirthly::server {

void ImageHost::add(const std::string& path, const ImageRecipe& recipe) {
  std::lock_guard lock(mutex_);
  recipes_[path] = recipe;
  ready_.erase(path);
}

std::string ImageHost::addUpload(std::string_view bytes, const ImageInfo& info) {
  // The store is written before taking the mutex, so a slow write does not block lookups; if it
  // throws, no upload number is used.
  const UploadStore::Place place = store_.add(bytes);
  std::lock_guard lock(mutex_);
  // The name comes from the server alone, never from the uploaded file's own name.
  std::string path = "/upload/posts/u" + std::to_string(++uploadCount_) + "." + info.extension;
  uploads_[path] = {info, place};
  return path;
}

bool ImageHost::has(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return recipes_.count(path) || ready_.count(path) || uploads_.count(path);
}

std::optional<ImageInfo> ImageHost::info(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // Uploads are searched before recipes, and a recipe's size is the one it asks for rather than
  // one measured from drawn bytes.
  if (auto it = uploads_.find(path); it != uploads_.end()) return it->second.info;
  if (auto it = recipes_.find(path); it != recipes_.end()) {
    ImageInfo info;
    info.contentType = ImagePainter::contentType(it->second.format);
    info.width = it->second.width;
    info.height = it->second.height;
    return info;
  }
  return std::nullopt;
}

std::optional<StoredUpload> ImageHost::upload(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = uploads_.find(path);
  if (it == uploads_.end()) return std::nullopt;
  return StoredUpload{it->second.place, it->second.info.contentType};
}

std::optional<HostedImage> ImageHost::get(const std::string& path) {
  ImageRecipe recipe;
  {
    std::lock_guard lock(mutex_);
    if (auto it = ready_.find(path); it != ready_.end()) return it->second;
    auto it = recipes_.find(path);
    if (it == recipes_.end()) return std::nullopt;
    recipe = it->second;
  }
  std::lock_guard paint(paintMutex_);
  {
    // Another request may have drawn it while this one waited.
    std::lock_guard lock(mutex_);
    if (auto it = ready_.find(path); it != ready_.end()) return it->second;
  }
  // Drawing runs without mutex_, so other lookups continue while one picture is painted; the
  // shared_ptr lets every cached copy share one byte string.
  HostedImage image{std::make_shared<const std::string>(ImagePainter::paint(recipe)),
                    ImagePainter::contentType(recipe.format)};
  std::lock_guard lock(mutex_);
  ready_[path] = image;
  return image;
}

}  // namespace mirthly::server
