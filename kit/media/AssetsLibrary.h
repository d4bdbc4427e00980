#pragma once
// The asset library over the photo album's folder: lists its pictures (PNG, JPEG, GIF by their
// content) and finds one by its "assets-library://" address.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/media/Asset.h"

namespace kit {

class AssetsLibrary {
 public:
  // The album folder of PhotoAlbum::shared() at the time of each call.
  AssetsLibrary() = default;
  explicit AssetsLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::filesystem::path folder() const;
  // The folder's pictures, oldest first (files that are not pictures are left out).
  std::vector<Asset> assets() const;
  // The asset at a library address, or nullopt when no picture of the album has it. A file named
  // by the last listing is checked alone; otherwise the album is listed.
  std::optional<Asset> assetForURLNow(std::string_view url) const;
  // The same, answered later on the main loop, as the library answers.
  void assetForURL(const std::string& url,
                   std::function<void(const std::optional<Asset>& asset)> result) const;

  // The "id" of a library address; nullopt when the address is not one.
  static std::optional<std::string> identifierFromURL(std::string_view url);
  // The identifier of the album file with this name.
  static std::string identifierForFileName(const std::string& fileName);

 private:
  std::filesystem::path folder_;
};

}  // namespace kit
