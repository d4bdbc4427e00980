#include "kit/foundation/SpaceReserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/foundation/FileManager.h"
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

}  // namespace

SpaceReserve::SpaceReserve(fs::path file, size_t bytes) : file_(std::move(file)), bytes_(bytes) {}

bool SpaceReserve::ensure() {
  if (whole_) return true;
  struct stat status {};
  if (::lstat(file_.c_str(), &status) == 0) {
    if (S_ISREG(status.st_mode) && static_cast<size_t>(status.st_size) == bytes_ &&
        held(status) >= bytes_) {
      whole_ = true;
      return true;
    }
    // Short (a kill in the middle of a replace) or not a reserve: made anew.
    ::unlink(file_.c_str());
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
  const int fd = ::open(file_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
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
  if (::rename(file_.c_str(), target.c_str()) != 0) {
    return fail(error, describeErrno("cannot put the reserve in place of", target));
  }
  return true;
}

}  // namespace kit::files
