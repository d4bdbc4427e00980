/*
 * Builds the picture's library address and reads its file each time it is asked, so nothing is
 * cached.
 */
#include "kit/media/Asset.h"

#include "kit/foundation/FileManager.h"
#include "kit/media/ImageData.h"

namespace kit {

std::string Asset::url() const {
  const std::string ext = imageFormatExtension(format);
  return "assets-library://asset/asset." + ext + "?id=" + identifier + "&ext=" + ext;
}

std::optional<std::uintmax_t> Asset::size() const { return files::size(path); }

std::optional<std::string> Asset::bytes() const { return files::readBytes(path); }

ImagePtr Asset::fullResolutionImage() const {
  const std::optional<std::string> data = bytes();
  // Unreadable bytes give nullptr without decoding.
  return data ? imageWithData(*data) : nullptr;
}

}  // namespace kit
