#pragma once
// The photo album: a folder of pictures (~/Pictures/<the bundle's display name> unless set
// otherwise) that saved pictures go to and the photo picker lists. Files are named IMG_0001.JPG,
// IMG_0002.GIF, ... and never overwritten.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "kit/ui/Image.h"

namespace kit {

class PhotoAlbum {
 public:
  // `error` is nullopt on success, with `savedPath` the new file; runs on the main loop.
  using Completion = std::function<void(const std::filesystem::path& savedPath,
                                        const std::optional<std::string>& error)>;

  static PhotoAlbum& shared();

  // $MIRTHLY_ALBUM when set, else ~/Pictures/<display name>, unless setFolder() chose another.
  std::filesystem::path folder() const;
  // An empty path goes back to the default (tests point the album into their temporary home).
  void setFolder(const std::filesystem::path& folder);

  // Saves a still picture: JPEG when it is opaque, PNG when it has transparency (JPEG would turn
  // it black). A null image is an error.
  void saveImage(const ImagePtr& image, Completion completion);
  // Saves encoded picture bytes (PNG, JPEG or GIF) unchanged. Bytes that are no picture are an
  // error.
  void writeImageData(std::string bytes, Completion completion);

 private:
  PhotoAlbum() = default;
  void save(const std::string& bytes, const std::string& extension, Completion completion);

  mutable std::mutex mutex_;
  std::filesystem::path folder_;
};

}  // namespace kit
