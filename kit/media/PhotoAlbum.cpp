#include "kit/media/PhotoAlbum.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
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

bool isDecimal(std::string_view text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The process whose save made `name`, when it is a name saves make: ".saving-PID-N", or the
// temporary file of the atomic write of that copy, "..saving-PID-N.XXXXXX".
std::optional<pid_t> savingProcessOf(std::string_view name) {
  constexpr std::string_view kPrefix = ".saving-";
  constexpr size_t kSuffix = 7;  // ".XXXXXX", as mkstemp fills it
  if (name.starts_with('.') && name.substr(1).starts_with(kPrefix)) {
    if (name.size() < 1 + kSuffix || name[name.size() - kSuffix] != '.' ||
        !std::all_of(name.end() - (kSuffix - 1), name.end(), isLetterOrDigit)) {
      return std::nullopt;
    }
    name = name.substr(1, name.size() - 1 - kSuffix);
  }
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || !isDecimal(name.substr(0, dash)) ||
      !isDecimal(name.substr(dash + 1))) {
    return std::nullopt;
  }
  const long long pid = std::stoll(std::string(name.substr(0, dash)));
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Whether a save of process `pid` may still be writing its copy: another process that still
// runs. This process's own saves are kept out while the album is swept, so its PID names only
// a run before it (a PID used again, as in a container).
bool mayStillBeSaving(pid_t pid) {
  if (pid == ::getpid()) return false;
  return ::kill(pid, 0) == 0 || errno != ESRCH;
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
  // The album's own files count, not the copies of saves under way or left by a killed one.
  unsigned number = 0;
  for (const std::filesystem::path& path : files::subpaths(folder)) {
    if (!savingProcessOf(path.filename().string())) ++number;
  }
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
  std::optional<std::filesystem::path> saved;
  {
    const std::shared_lock lock(saving_);
    saved = writeUnderFreeName(folder(), bytes, extension, error);
  }
  dispatch::main().async([saved, error, completion = std::move(completion)] {
    if (saved) {
      completion(*saved, std::nullopt);
    } else {
      completion({}, error);
    }
  });
}

size_t PhotoAlbum::removeLeftovers(const std::filesystem::path& album) {
  const std::unique_lock lock(saving_);
  size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(album, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<pid_t> owner = savingProcessOf(it->path().filename().string());
    std::error_code typeError;
    if (!owner || !it->is_regular_file(typeError) || it->is_symlink(typeError) ||
        mayStillBeSaving(*owner)) {
      continue;
    }
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace kit
