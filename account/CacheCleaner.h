#pragma once
// Measures and empties one folder (the app's Caches) for the settings screen. Both calls only
// touch the file system, so the screen runs the clean-up on a background queue and shows its
// progress texts on the main thread.
//
// Other parts keep files here while it runs (the image loader's disk cache, article bodies):
// an item that another part removed first is not a failure, and a file written meanwhile shows
// in the size measured afterwards.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace mirthly {

class CacheCleaner {
 public:
  // What a clean-up left behind.
  struct Result {
    // Items that were there when their turn came and are still there after it.
    std::size_t failures = 0;
    // The folder measured again once every item had its turn, in megabytes.
    double megabytesLeft = 0;
  };

  explicit CacheCleaner(std::filesystem::path folder);

  // Bytes of the item at `path` when it is a file; 0 when it is missing or a folder.
  static std::uintmax_t fileSizeAtPath(const std::filesystem::path& path);
  // Megabytes (bytes / 1048576) of every file at any depth below `path`; 0 for a missing folder.
  static double folderSizeAtPath(const std::filesystem::path& path);
  // "%.2fMB" of a size in megabytes.
  static std::string sizeText(double megabytes);

  // For the n-th of the N items below the folder (folders before their contents), reports
  // "已清理%lu％" with n × 100 / N, then removes the item if it still exists. A removed folder
  // takes its contents with it; their turns find nothing left. Runs on the calling thread.
  Result deleteCache(const std::function<void(const std::string& progress)>& progress) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace mirthly
