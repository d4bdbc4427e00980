#include "kit/media/NamedImages.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "kit/foundation/Bundle.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/SharedState.h"
#include "kit/media/ImageData.h"
#include "kit/media/SvgImage.h"
#include "kit/ui/NamedImage.h"
#include "kit/ui/Screen.h"

namespace kit {

namespace {

struct NamedImageCache {
  std::mutex mutex;
  double fixedScale = 0;
  // What the cached images were made for; a change of either empties the cache.
  std::filesystem::path root;
  double scale = 0;
  std::map<std::string, ImagePtr, std::less<>> images;  // misses are kept as nullptr
};

NamedImageCache& cache() {
  static NamedImageCache instance;
  // Rendered images stay: they depend only on the bundle and scale, which the cache checks.
  [[maybe_unused]] static const bool registered = SharedState::registerReset("NamedImages", [] {
    std::lock_guard lock(instance.mutex);
    instance.fixedScale = 0;
  });
  return instance;
}

bool isPictureExtension(const std::string& ext) {
  return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "PNG" ||
         ext == "JPG" || ext == "JPEG" || ext == "GIF";
}

ImagePtr renderSvgResource(const std::string& stem, double scale) {
  const std::optional<std::filesystem::path> path = Bundle::main().pathForResource(stem, "svg");
  if (!path) return nullptr;
  const std::optional<std::string> svg = files::readBytes(*path);
  return svg ? imageFromSvg(*svg, scale) : nullptr;
}

ImagePtr load(const std::string& name, double scale) {
  // Names come from code; a path in one would look outside the bundle's image folder.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
    return nullptr;
  }
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (dot != std::string::npos && dot > 0 && isPictureExtension(ext)) {
    const std::string stem = name.substr(0, dot);
    if (ImagePtr image = renderSvgResource(stem, scale)) return image;
    const std::optional<std::filesystem::path> file = Bundle::main().pathForResource(stem, ext);
    return file ? imageWithContentsOfFile(*file) : nullptr;
  }
  if (ImagePtr image = renderSvgResource(name, scale)) return image;
  const std::optional<std::filesystem::path> file = Bundle::main().pathForResource(name, "png");
  return file ? imageWithContentsOfFile(*file) : nullptr;
}

}  // namespace

ImagePtr imageNamed(std::string_view name) {
  NamedImageCache& c = cache();
  const double scale = namedImageScale();
  std::lock_guard lock(c.mutex);
  const std::filesystem::path& root = Bundle::main().root();
  if (root != c.root || scale != c.scale) {
    c.images.clear();
    c.root = root;
    c.scale = scale;
  }
  if (auto it = c.images.find(name); it != c.images.end()) return it->second;
  std::string key(name);
  ImagePtr image = load(key, scale);
  if (image) image->setName(key);
  c.images.emplace(std::move(key), image);
  return image;
}

void setNamedImageScale(double scale) {
  std::lock_guard lock(cache().mutex);
  cache().fixedScale = scale > 0 ? scale : 0;
}

double namedImageScale() {
  double fixed;
  {
    std::lock_guard lock(cache().mutex);
    fixed = cache().fixedScale;
  }
  if (fixed > 0) return fixed;
  const double screen = Screen::main().scale();
  return screen > 0 ? screen : 2;
}

void clearNamedImageCache() {
  std::lock_guard lock(cache().mutex);
  cache().images.clear();
}

void installNamedImageProvider() {
  setNamedImageProvider([](const std::string& name) { return imageNamed(name); });
}

namespace {

// kit/ui finds bundle images through its seam as soon as the media layer is in the program.
const bool providerInstalled =
    (setDefaultNamedImageProvider([](const std::string& name) { return imageNamed(name); }), true);

}  // namespace

}  // namespace kit
