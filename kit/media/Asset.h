#pragma once
// One picture of the photo album as the asset library hands it out: its library address and its
// default representation (bytes, size, full-resolution image). The file is read when asked, so
// a picture removed in the meantime reads as missing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "kit/codec/ImageFormat.h"
#include "kit/ui/Image.h"

namespace kit {

struct Asset {
  // Stable for a file name in the album; never a path.
  std::string identifier;
  std::filesystem::path path;
  ImageFormat format = ImageFormat::Unknown;

  // "assets-library://asset/asset.JPG?id=<identifier>&ext=JPG" (GIF, JPG or PNG).
  std::string url() const;

  // The default representation.
  std::optional<std::uintmax_t> size() const;
  std::optional<std::string> bytes() const;
  // The still picture at full resolution (a GIF's first frame); nullptr when unreadable.
  ImagePtr fullResolutionImage() const;
  double scale() const { return 1; }
  // Album files carry no rotation: always "up" (0).
  int orientation() const { return 0; }

  friend bool operator==(const Asset& a, const Asset& b) { return a.identifier == b.identifier; }
};

}  // namespace kit
