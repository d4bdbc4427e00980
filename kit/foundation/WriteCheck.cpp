/*
 * Lets tests install hooks that refuse writes, renames and unlinks. Each checked call asks the
 * installed hook first; a non-zero answer becomes errno and the call returns -1 without touching
 * the file. The hooks sit in shared pointers guarded by checkMutex, and the atomic flags let every
 * call skip the lock while no hook is installed. A shared-state reset removes both hooks.
 */
#include "kit/foundation/WriteCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

#include "kit/foundation/SharedState.h"

namespace kit::files {

namespace {

std::mutex checkMutex;
std::shared_ptr<const WriteCheck> installedCheck;
// Shared pointers let a caller keep its copy of a hook running after the lock is released, even if
// another thread replaces the hook meanwhile.
std::shared_ptr<const NameCheck> installedNameCheck;
// Read without the lock on every write, so a process without a check pays nothing more.
std::atomic<bool> checking{false};
std::atomic<bool> checkingNames{false};

const bool registered = SharedState::registerReset("files::WriteCheck", [] {
  setWriteCheckForTesting({});
  setNameCheckForTesting({});
});

std::shared_ptr<const WriteCheck> currentCheck() {
  // The acquire load pairs with the release store in the setter.
  if (!checking.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard lock(checkMutex);
  return installedCheck;
}

// 0 to go on; otherwise errno is set and the call must answer -1.
int askNames(const std::filesystem::path& path, NameChange change) {
  if (!checkingNames.load(std::memory_order_acquire)) return 0;
  std::shared_ptr<const NameCheck> check;
  {
    std::lock_guard lock(checkMutex);
    check = installedNameCheck;
  }
  // The hook runs after the lock is released, so a hook that itself calls a set...ForTesting
  // function does not deadlock on checkMutex.
  const int refused = check ? (*check)(path, change) : 0;
  if (refused != 0) errno = refused;
  return refused;
}

// 0 to go on; otherwise errno is set and the write must answer -1.
int ask(const WriteCheck& check, int fd, off_t offset, size_t size) {
  const int refused = check(fd, offset, size);
  if (refused != 0) errno = refused;
  return refused;
}

off_t currentOffset(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  // With O_APPEND every write lands at the end, so the offset reported is the file's size rather
  // than the seek position.
  if (flags >= 0 && (flags & O_APPEND) != 0) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_size : 0;
  }
  // -1 for a descriptor that cannot seek, such as a pipe.
  return ::lseek(fd, 0, SEEK_CUR);
}

}  // namespace

void setWriteCheckForTesting(WriteCheck check) {
  (void)registered;
  std::lock_guard lock(checkMutex);
  // An empty function removes the check and turns its flag off.
  installedCheck = check ? std::make_shared<const WriteCheck>(std::move(check)) : nullptr;
  checking.store(installedCheck != nullptr, std::memory_order_release);
}

ssize_t checkedWrite(int fd, const void* data, size_t size) {
  // The offset is computed only when a check is installed.
  if (const auto check = currentCheck(); check && ask(*check, fd, currentOffset(fd), size) != 0) {
    return -1;
  }
  return ::write(fd, data, size);
}

ssize_t checkedPwrite(int fd, const void* data, size_t size, off_t offset) {
  if (const auto check = currentCheck(); check && ask(*check, fd, offset, size) != 0) return -1;
  return ::pwrite(fd, data, size, offset);
}

void setNameCheckForTesting(NameCheck check) {
  (void)registered;
  std::lock_guard lock(checkMutex);
  installedNameCheck = check ? std::make_shared<const NameCheck>(std::move(check)) : nullptr;
  checkingNames.store(installedNameCheck != nullptr, std::memory_order_release);
}

int checkedRename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A rename is checked against its destination, as a Replace of that name.
  if (askNames(to, NameChange::Replace) != 0) return -1;
  return ::rename(from.c_str(), to.c_str());
}

int checkedUnlink(const std::filesystem::path& path) {
  // An unlink is checked as a Remove of the path.
  if (askNames(path, NameChange::Remove) != 0) return -1;
  return ::unlink(path.c_str());
}

}  // namespace kit::files
