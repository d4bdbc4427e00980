#pragma once
// Room kept on the disk for a file that must be written even when the disk is full: a file of
// zeros beside it that holds its space. A write the disk has no room for goes into the reserve's
// own space (cut to the length written first, so no new space is needed) and the reserve is then
// renamed over the file: readers see the old file or the new one, never half of one, and a kill
// in the middle leaves only a short reserve, which the next ensure() makes whole again. Such a
// write uses the reserve up; ensure() makes it again once there is room.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kit::files {

class SpaceReserve {
 public:
  SpaceReserve(std::filesystem::path file, size_t bytes);

  const std::filesystem::path& file() const { return file_; }
  size_t bytes() const { return bytes_; }

  // Makes the reserve when it is missing or short (once known whole, nothing more is asked of
  // the disk); false when there is no room for it.
  bool ensure();
  // Puts `bytes` into the reserve and renames it over `target`, with the permission bits `mode`.
  // False with `error` set when there is no reserve, `bytes` are more than it holds, or a step
  // fails; `target` is then as it was.
  bool replace(const std::filesystem::path& target, std::string_view bytes,
               std::filesystem::perms mode, std::string* error = nullptr);

 private:
  std::filesystem::path file_;
  size_t bytes_;
  bool whole_ = false;
};

}  // namespace kit::files
