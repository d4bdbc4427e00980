#pragma once
// The photo album: a folder of pictures (~/Pictures/<the bundle's display name> unless set
// otherwise) that saved pictures go to and the photo picker lists. Files are named IMG_0001.JPG,
// IMG_0002.GIF, ... and never overwritten. A save first writes a hidden copy of its own
// (".saving-PID-N", by way of "..saving-PID-N.XXXXXX"); a process killed in the middle leaves it
// behind, for removeLeftovers() at the next launch, and numbering never counts such copies.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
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

  // Removes the hidden copies that saves of processes no longer running left in `album` (the
  // album's folder when the sweep was asked for; the album may be shared with another instance
  // of the app, whose saves under way keep theirs), and nothing else. Holds this process's saves
  // back meanwhile; runs on any thread. Returns how many were removed.
  size_t removeLeftovers(const std::filesystem::path& album);

 private:
  PhotoAlbum() = default;
  void save(const std::string& bytes, const std::string& extension, Completion completion);

  mutable std::mutex mutex_;
  std::filesystem::path folder_;
  // Held shared by each save of this process, alone by removeLeftovers().
  std::shared_mutex saving_;
};

}  // namespace kit
