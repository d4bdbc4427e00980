/*
 * Keeps uploads in one unnamed file of the process and reads them back by position. add reserves a
 * range under the mutex, moving end_ and kept_ forward, then writes outside the lock, so ranges
 * never overlap and several uploads are written at once. read clips each request to its picture's
 * range and takes the lock only to fetch the descriptor. The first add opens the file and the
 * destructor closes it.
 */
#include "server/UploadStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mirthly::server {

namespace {

// Reads errno when called, so errno must still hold the error meant.
std::runtime_error failure(const std::string& what) {
  return std::runtime_error("upload store: " + what + ": " + std::strerror(errno));
}

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

}  // namespace

UploadStore::~UploadStore() {
  if (fd_ >= 0) ::close(fd_);
}

void UploadStore::setLimit(size_t bytes) {
  std::lock_guard lock(mutex_);
  limit_ = bytes;
}

size_t UploadStore::limit() const {
  std::lock_guard lock(mutex_);
  return limit_;
}

size_t UploadStore::keptBytes() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

// The first call opens the file and later calls return the kept descriptor. Callers hold mutex_,
// so two first uploads cannot both open one.
int UploadStore::open() {
  if (fd_ >= 0) return fd_;
  const std::string folder = temporaryFolder();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without unnamed files: make a named one and unlink it at once.
    std::string name = folder + "/mirthly-server-uploads-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw failure("cannot make a file in " + folder);
    unlink(name.c_str());
  }
  fd_ = fd;
  return fd_;
}

UploadStore::Place UploadStore::add(std::string_view bytes) {
  Place place;
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    // The room left is the limit less what is kept, floored at zero. With limit 100 and kept 120
    // after setLimit lowered it, the room is 0 rather than a wrapped-around size.
    if (bytes.size() > limit_ - std::min(kept_, limit_)) {
      throw Full("upload store: " + std::to_string(limit_) + " bytes kept, no room for " +
                 std::to_string(bytes.size()) + " more");
    }
    fd = open();
    place = {end_, bytes.size()};
    end_ += bytes.size();
    kept_ += bytes.size();
  }
  // Writes of several uploads go on at once, each to its own part of the file.
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + written, bytes.size() - written,
                             static_cast<off_t>(place.offset + written));
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    // A write that stores zero bytes counts as a full disk.
    const int error = n < 0 ? errno : ENOSPC;
    // What was written of it takes no room: its part of the file is never read.
    if (written > 0) {
      fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(place.offset),
                static_cast<off_t>(written));
    }
    {
      std::lock_guard lock(mutex_);
      // The refused upload stops counting toward keptBytes; end_ stays where it is.
      kept_ -= bytes.size();
    }
    // fallocate and locking may have changed errno, and failure() reads it.
    errno = error;
    if (error == ENOSPC || error == EDQUOT) throw Full("upload store: the disk is full");
    throw failure("cannot write");
  }
  return place;
}

size_t UploadStore::read(const Place& place, size_t offset, char* into, size_t length) const {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    fd = fd_;
  }
  // Size 100, offset 60, length 64 reads 40 bytes, so no read runs into the next upload.
  if (offset >= place.size) return 0;
  length = std::min(length, place.size - offset);
  size_t done = 0;
  while (done < length) {
    const ssize_t n =
        pread(fd, into + done, length - done, static_cast<off_t>(place.offset + offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Getting no bytes before length is reached is an error, not an end.
    if (n <= 0) throw failure("cannot read");
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace mirthly::server
