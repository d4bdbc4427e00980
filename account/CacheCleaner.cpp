#include "account/CacheCleaner.h"

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Format.h"

namespace mirthly {

namespace fs = std::filesystem;

CacheCleaner::CacheCleaner(fs::path folder) : folder_(std::move(folder)) {}

std::uintmax_t CacheCleaner::fileSizeAtPath(const fs::path& path) {
  // Folders add nothing: their entry sizes say nothing about the space their files take.
  if (kit::files::isDirectory(path)) return 0;
  return kit::files::size(path).value_or(0);
}

double CacheCleaner::folderSizeAtPath(const fs::path& path) {
  // Measured on the main thread each time the row is built: one walk, with the entry types the
  // folder listing already gives, and one size query per file.
  std::uintmax_t bytes = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError)) continue;
    const std::uintmax_t size = it->file_size(entryError);
    // A file removed since the listing counts for nothing.
    if (!entryError) bytes += size;
  }
  return static_cast<double>(bytes) / 1048576.0;
}

std::string CacheCleaner::sizeText(double megabytes) { return kit::format("%.2fMB", megabytes); }

CacheCleaner::Result CacheCleaner::deleteCache(
    const std::function<void(const std::string&)>& progress) const {
  Result result;
  const std::vector<fs::path> items = kit::files::subpaths(folder_);
  const unsigned long count = items.size();
  for (unsigned long n = 1; n <= count; ++n) {
    if (progress) progress(kit::format("已清理%lu％", n * 100 / count));
    const fs::path path = folder_ / items[n - 1];
    if (!kit::files::exists(path)) continue;
    // Whether the item is gone counts, not what the removal said: another part may have removed
    // it first, and a folder that lost only some of its contents is still there.
    kit::files::remove(path);
    if (kit::files::exists(path)) ++result.failures;
  }
  result.megabytesLeft = folderSizeAtPath(folder_);
  return result;
}

}  // namespace mirthly
