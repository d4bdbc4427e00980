#pragma once
// Every write of the file layer (kit::files and the settings) goes through here, so a test can
// stand in for the disk: a check asked before each write answers 0 to let it through or an errno
// to fail it as the system would (ENOSPC for a full disk). Nothing but tests sets a check; the
// shared-state reset takes it away.

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace kit::files {

// `fd`, the offset the bytes go to (the file's end for an appending descriptor) and how many.
using WriteCheck = std::function<int(int fd, off_t offset, size_t size)>;
// Installs `check` for every thread; an empty one removes it.
void setWriteCheckForTesting(WriteCheck check);

// write(2) and pwrite(2), the check asked first.
ssize_t checkedWrite(int fd, const void* data, size_t size);
ssize_t checkedPwrite(int fd, const void* data, size_t size, off_t offset);

}  // namespace kit::files
