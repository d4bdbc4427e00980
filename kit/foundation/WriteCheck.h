#pragma once
// Every write of the file layer (kit::files and the settings) goes through here, so a test can
// stand in for the disk: a check asked before each write answers 0 to let it through or an errno
// to fail it as the system would (ENOSPC for a full disk). The renames and removals that put a
// file in place or give its space back are asked the same way. Nothing but tests sets a check;
// the shared-state reset takes it away.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>

namespace kit::files {

// `fd`, the offset the bytes go to (the file's end for an appending descriptor) and how many.
using WriteCheck = std::function<int(int fd, off_t offset, size_t size)>;
// Installs `check` for every thread; an empty one removes it.
void setWriteCheckForTesting(WriteCheck check);

// write(2) and pwrite(2), the check asked first.
ssize_t checkedWrite(int fd, const void* data, size_t size);
ssize_t checkedPwrite(int fd, const void* data, size_t size, off_t offset);

// Asked with the file a rename replaces or a removal takes away (it may be missing), before
// either is made.
enum class NameChange { Replace, Remove };
using NameCheck = std::function<int(const std::filesystem::path& path, NameChange change)>;
// Installs `check` for every thread; an empty one removes it.
void setNameCheckForTesting(NameCheck check);

// rename(2) and unlink(2), the name check asked first: 0, or -1 with errno set.
int checkedRename(const std::filesystem::path& from, const std::filesystem::path& to);
int checkedUnlink(const std::filesystem::path& path);

}  // namespace kit::files
