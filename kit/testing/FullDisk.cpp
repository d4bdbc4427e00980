#include "kit/testing/FullDisk.h"

#include <sys/stat.h>

#include <cerrno>

#include "kit/foundation/WriteCheck.h"

namespace kit::testing {

namespace {

// st_blocks counts 512-byte units, whatever the file system's block size.
size_t held(const struct stat& status) { return static_cast<size_t>(status.st_blocks) * 512; }

}  // namespace

FullDisk::FullDisk(int writesThatFit, Kind kind) : state_(std::make_shared<State>()) {
  state_->kind = kind;
  state_->fitting = writesThatFit;
  files::setWriteCheckForTesting([state = state_](int fd, off_t offset, size_t size) -> int {
    if (state->kind == Kind::ReadOnly) {
      ++state->refused;
      return EROFS;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) return 0;  // the write itself will say what is wrong
    const size_t end = static_cast<size_t>(offset) + size;
    size_t needed = size;
    if (state->kind == Kind::WritesInPlace) needed = end <= held(status) ? 0 : end - held(status);
    if (needed == 0) return 0;
    if (state->fitting.fetch_sub(1) > 0) return 0;
    {
      std::lock_guard lock(state->mutex);
      if (needed <= state->freed) {
        state->freed -= needed;
        return 0;
      }
    }
    ++state->refused;
    return ENOSPC;
  });
  files::setNameCheckForTesting(
      [state = state_](const std::filesystem::path& path, files::NameChange change) -> int {
        if (state->kind == Kind::ReadOnly) {
          ++state->refused;
          return EROFS;
        }
        // A file removed gives its blocks back; a file a rename replaces is counted as taken again.
        struct stat status {};
        if (change == files::NameChange::Remove && ::lstat(path.c_str(), &status) == 0 &&
            S_ISREG(status.st_mode) && status.st_nlink == 1) {
          std::lock_guard lock(state->mutex);
          state->freed += held(status);
        }
        return 0;
      });
}

FullDisk::~FullDisk() {
  files::setWriteCheckForTesting({});
  files::setNameCheckForTesting({});
}

}  // namespace kit::testing
