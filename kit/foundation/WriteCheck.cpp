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
// Read without the lock on every write, so a process without a check pays nothing more.
std::atomic<bool> checking{false};

const bool registered =
    SharedState::registerReset("files::WriteCheck", [] { setWriteCheckForTesting({}); });

std::shared_ptr<const WriteCheck> currentCheck() {
  if (!checking.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard lock(checkMutex);
  return installedCheck;
}

// 0 to go on; otherwise errno is set and the write must answer -1.
int ask(const WriteCheck& check, int fd, off_t offset, size_t size) {
  const int refused = check(fd, offset, size);
  if (refused != 0) errno = refused;
  return refused;
}

off_t currentOffset(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND) != 0) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_size : 0;
  }
  return ::lseek(fd, 0, SEEK_CUR);
}

}  // namespace

void setWriteCheckForTesting(WriteCheck check) {
  (void)registered;
  std::lock_guard lock(checkMutex);
  installedCheck = check ? std::make_shared<const WriteCheck>(std::move(check)) : nullptr;
  checking.store(installedCheck != nullptr, std::memory_order_release);
}

ssize_t checkedWrite(int fd, const void* data, size_t size) {
  if (const auto check = currentCheck(); check && ask(*check, fd, currentOffset(fd), size) != 0) {
    return -1;
  }
  return ::write(fd, data, size);
}

ssize_t checkedPwrite(int fd, const void* data, size_t size, off_t offset) {
  if (const auto check = currentCheck(); check && ask(*check, fd, offset, size) != 0) return -1;
  return ::pwrite(fd, data, size, offset);
}

}  // namespace kit::files
