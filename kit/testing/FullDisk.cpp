#include "kit/testing/FullDisk.h"

#include <sys/stat.h>

#include <cerrno>

#include "kit/foundation/WriteCheck.h"

namespace kit::testing {

FullDisk::FullDisk(int writesThatFit) : counts_(std::make_shared<Counts>()) {
  counts_->fitting = writesThatFit;
  files::setWriteCheckForTesting([counts = counts_](int fd, off_t offset, size_t size) -> int {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return 0;  // the write itself will say what is wrong
    // st_blocks counts 512-byte units, whatever the file system's block size.
    const auto held = static_cast<size_t>(status.st_blocks) * 512;
    if (static_cast<size_t>(offset) + size <= held) return 0;
    if (counts->fitting.fetch_sub(1) > 0) return 0;
    ++counts->refused;
    return ENOSPC;
  });
}

FullDisk::~FullDisk() { files::setWriteCheckForTesting({}); }

}  // namespace kit::testing
