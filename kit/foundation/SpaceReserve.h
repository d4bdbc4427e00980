#pragma once
// Room kept on the disk for a file that must be written even when the disk is full: a file of
// zeros beside it that holds its space. A write the disk has no room for goes into the reserve's
// own space (cut to the length written first, so a disk that writes in place needs no new space)
// and the reserve is then renamed over the file: readers see the old file or the new one, never
// half of one. A kill before the write ends leaves a short reserve, which the next ensure() makes
// whole again; a kill after it leaves the new file whole in the reserve, which the next launch
// puts in place (finishInterruptedReplace). Such a write uses the reserve up; ensure() makes it
// again once there is room. On a disk that copies on write even that write needs new space: the
// reserve's space is then given back (giveBack) for a usual write.
//
// The reserve is only ever a regular file: it is opened so that a FIFO or a device in its place
// cannot block, and anything else found there is set aside under another name, with a log line.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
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
  // Removes the reserve, whose space a write may then take (a removal needs no space); true
  // when there was one to remove.
  bool giveBack();
  // At launch: a reserve that a kill left between its write and its rename is put in place over
  // `target` when `complete` takes its bytes for a whole file, and removed otherwise (to be made
  // anew). True when it was put in place.
  bool finishInterruptedReplace(const std::filesystem::path& target,
                                const std::function<bool(std::string_view)>& complete);

 private:
  // Opens the reserve for `flags` when it is a regular file; anything else there is set aside.
  // -1 when there is none.
  int openRegular(int flags);
  void setAside();

  std::filesystem::path file_;
  size_t bytes_;
  bool whole_ = false;
};

}  // namespace kit::files
