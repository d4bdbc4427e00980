#include "kit/media/PhotoAlbum.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

#include "kit/codec/ImageFormat.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/SharedState.h"
#include "kit/media/ImageData.h"

namespace kit {

namespace {

bool hasTransparency(const Image& image) {
  cairo_surface_t* surface = image.surface();
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.pixelHeight(); ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if ((row[x] >> 24) != 0xff) return true;
    }
  }
  return false;
}

std::string fileName(unsigned number, const std::string& extension) {
  char name[32];
  std::snprintf(name, sizeof name, "IMG_%04u.", number);
  return name + extension;
}

// Writes `bytes` under the first free IMG_nnnn name. The bytes go to a hidden file first, which
// is then linked under its final name: the link fails instead of replacing a file that another
// save took at the same moment, and a reader never sees half a picture.
std::optional<std::filesystem::path> writeUnderFreeName(const std::filesystem::path& folder,
                                                        const std::string& bytes,
                                                        const std::string& extension,
                                                        std::string& error) {
  if (!files::createDirectories(folder, &error)) return std::nullopt;
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path staging =
      folder / (".saving-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  if (!files::writeAtomically(
          staging, bytes,
          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
              std::filesystem::perms::group_read | std::filesystem::perms::others_read,
          &error)) {
    return std::nullopt;
  }
  unsigned number = static_cast<unsigned>(files::subpaths(folder).size());
  for (int attempt = 0; attempt < 100000; ++attempt) {
    const std::filesystem::path target = folder / fileName(++number, extension);
    std::error_code ec;
    std::filesystem::create_hard_link(staging, target, ec);
    if (!ec) {
      files::remove(staging);
      return target;
    }
    if (ec != std::errc::file_exists) {
      error = ec.message();
      break;
    }
  }
  files::remove(staging);
  if (error.empty()) error = "no free file name in the album";
  return std::nullopt;
}

}  // namespace

PhotoAlbum& PhotoAlbum::shared() {
  static PhotoAlbum album;
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("PhotoAlbum", [] { album.setFolder({}); });
  return album;
}

std::filesystem::path PhotoAlbum::folder() const {
  {
    std::lock_guard lock(mutex_);
    if (!folder_.empty()) return folder_;
  }
  if (const char* album = std::getenv("MIRTHLY_ALBUM"); album && *album) return album;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / "Pictures" /
         Bundle::main().displayName();
}

void PhotoAlbum::setFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
}

void PhotoAlbum::saveImage(const ImagePtr& image, Completion completion) {
  if (!image) {
    dispatch::main().async([completion] { completion({}, "no image to save"); });
    return;
  }
  // Encoding a photo takes a while: it runs off the main thread, the completion comes back to it.
  dispatch::global().async([this, image, completion]() mutable {
    const bool png = hasTransparency(*image);
    std::optional<std::string> bytes =
        png ? PNGRepresentation(image) : JPEGRepresentation(image, 0.95);
    if (!bytes) {
      dispatch::main().async([completion] { completion({}, "the image could not be encoded"); });
      return;
    }
    save(*bytes, png ? "PNG" : "JPG", std::move(completion));
  });
}

void PhotoAlbum::writeImageData(std::string bytes, Completion completion) {
  const ImageFormat format = sniffImageFormat(bytes);
  if (format == ImageFormat::Unknown) {
    dispatch::main().async([completion] { completion({}, "the data is not a picture"); });
    return;
  }
  dispatch::global().async([this, bytes = std::move(bytes), format, completion]() mutable {
    save(bytes, imageFormatExtension(format), std::move(completion));
  });
}

void PhotoAlbum::save(const std::string& bytes, const std::string& extension,
                      Completion completion) {
  std::string error;
  const std::optional<std::filesystem::path> saved =
      writeUnderFreeName(folder(), bytes, extension, error);
  dispatch::main().async([saved, error, completion = std::move(completion)] {
    if (saved) {
      completion(*saved, std::nullopt);
    } else {
      completion({}, error);
    }
  });
}

}  // namespace kit
