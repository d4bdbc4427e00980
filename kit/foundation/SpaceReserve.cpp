#include "kit/foundation/SpaceReserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/WriteCheck.h"

namespace kit::files {

namespace fs = std::filesystem;

namespace {

// The bytes of disk a file holds (st_blocks counts 512-byte units whatever the block size).
size_t held(const struct stat& status) { return static_cast<size_t>(status.st_blocks) * 512; }

bool fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

std::string describeErrno(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

bool writeAllAt(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = checkedPwrite(fd, bytes.data() + written, bytes.size() - written,
                                    static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

bool readAll(int fd, std::string& bytes) {
  size_t read = 0;
  while (read < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + read, bytes.size() - read);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    read += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

SpaceReserve::SpaceReserve(fs::path file, size_t bytes) : file_(std::move(file)), bytes_(bytes) {}

void SpaceReserve::setAside() {
  // Under a name of its own, so that nothing the member or another program put there is lost.
  for (int attempt = 1; attempt <= 9; ++attempt) {
    fs::path aside = fs::path(file_) += ".aside" + std::to_string(attempt);
    struct stat status {};
    if (::lstat(aside.c_str(), &status) == 0) continue;
    if (::rename(file_.c_str(), aside.c_str()) == 0) {
      log::warning("Not a file in the place of the reserve " + file_.string() + ": set aside as " +
                   aside.filename().string());
      return;
    }
    break;
  }
  log::error(
      describeErrno("Not a file in the place of the reserve, and it cannot be set aside:", file_));
}

int SpaceReserve::openRegular(int flags) {
  struct stat status {};
  if (::lstat(file_.c_str(), &status) != 0) return -1;
  if (!S_ISREG(status.st_mode)) {
    setAside();
    errno = ENOENT;
    return -1;
  }
  // Non-blocking and not through a link: what is there may have changed since the look.
  const int fd = ::open(file_.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int openErrno = errno;
    if (openErrno == ELOOP || openErrno == ENXIO || openErrno == EISDIR) setAside();
    errno = openErrno;
    return -1;
  }
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    setAside();
    errno = ENOENT;
    return -1;
  }
  return fd;
}

bool SpaceReserve::ensure() {
  if (whole_) return true;
  struct stat status {};
  if (::lstat(file_.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      setAside();
    } else if (static_cast<size_t>(status.st_size) == bytes_ && held(status) >= bytes_) {
      whole_ = true;
      return true;
    } else {
      // Short (a kill in the middle of a replace): made anew.
      ::unlink(file_.c_str());
    }
  }
  // Written out, not merely sized: a file system hands out space for a sparse file only when it
  // is written, and that may be when the disk is full.
  whole_ = writeAtomically(file_, std::string(bytes_, '\0'),
                           fs::perms::owner_read | fs::perms::owner_write);
  return whole_;
}

bool SpaceReserve::replace(const fs::path& target, std::string_view bytes, fs::perms mode,
                           std::string* error) {
  whole_ = false;  // used up from here on, whatever happens
  const int fd = openRegular(O_WRONLY);
  if (fd < 0) return fail(error, describeErrno("no reserve in", file_));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<size_t>(status.st_size) < bytes.size() || held(status) < bytes.size()) {
    ::close(fd);
    return fail(error, "the reserve " + file_.string() + " holds less than " +
                           std::to_string(bytes.size()) + " bytes");
  }
  // Cut first: a reserve killed after this is short, so it is never taken for a whole one that
  // still holds part of what was written into it.
  bool ok = ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && writeAllAt(fd, bytes) &&
            ::fchmod(fd, static_cast<mode_t>(mode) & 07777) == 0 && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    errno = savedErrno;
    return fail(error, describeErrno("cannot write the reserve", file_));
  }
  if (checkedRename(file_, target) != 0) {
    return fail(error, describeErrno("cannot put the reserve in place of", target));
  }
  return true;
}

bool SpaceReserve::giveBack() {
  whole_ = false;
  struct stat status {};
  if (::lstat(file_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return checkedUnlink(file_) == 0;
}

bool SpaceReserve::finishInterruptedReplace(const fs::path& target,
                                            const std::function<bool(std::string_view)>& complete) {
  const int fd = openRegular(O_RDONLY);
  if (fd < 0) return false;
  struct stat status {};
  std::string bytes;
  bool read = ::fstat(fd, &status) == 0;
  if (read) {
    // More than the reserve's size was never written into it.
    bytes.resize(std::min(static_cast<size_t>(status.st_size), bytes_));
    read = readAll(fd, bytes);
  }
  ::close(fd);
  // Zeros only: a reserve, whole or cut short, which ensure() sees to.
  if (!read || std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; })) {
    return false;
  }
  if (static_cast<size_t>(status.st_size) <= bytes_ && complete(bytes)) {
    if (checkedRename(file_, target) == 0) {
      log::warning("The write into the reserve " + file_.string() +
                   " was cut off before its rename: put in place now");
      return true;
    }
    log::error(describeErrno("cannot put the reserve in place of", target));
    return false;
  }
  log::warning("The reserve " + file_.string() + " holds an unfinished write: made anew");
  ::unlink(file_.c_str());
  return false;
}

}  // namespace kit::files
