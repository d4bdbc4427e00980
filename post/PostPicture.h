#pragma once
// A picked picture made ready for upload: a GIF keeps its bytes, anything else becomes a JPEG,
// shrunk until it fits the upload bound. Files go to a folder under a name from the current
// time, never over an existing file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kit/media/Asset.h"

namespace mirthly {

class PostPicture {
 public:
  // 7 × 1024 × 1024: the "7M" of the GIF message; exactly this much is still accepted.
  static constexpr std::uintmax_t kMaxBytes = 7340032;

  enum class Outcome { Ready, GifTooLarge, Unreadable };
  struct Result {
    Outcome outcome = Outcome::Unreadable;
    std::string bytes;
    std::string extension;  // "gif" or "jpg"
  };

  // The extension a library address names after "&ext=" ("GIF", "JPG", ...); "" when the
  // address has no such part.
  static std::string extensionFromURL(std::string_view url);
  // The bytes to upload for `asset`, whose library address names its kind.
  static Result prepare(const kit::Asset& asset, std::uintmax_t maxBytes = kMaxBytes);
  // JPEG at quality 1.0, then redrawn at 0.9 of its pixel size with quality 0.8 while larger
  // than `maxBytes`. nullopt when the image cannot be encoded.
  static std::optional<std::string> jpegWithin(const kit::ImagePtr& image, std::uintmax_t maxBytes);
  // `folder`/`baseName`.`extension`, or `baseName`-2, -3, ... when that file exists.
  static std::filesystem::path uniquePath(const std::filesystem::path& folder,
                                          const std::string& baseName,
                                          const std::string& extension);
};

}  // namespace mirthly
