#include "server/UploadStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace mirthly::server {

namespace {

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
    fd = open();
    place = {end_, bytes.size()};
    end_ += bytes.size();
  }
  // Writes of several uploads go on at once, each to its own part of the file.
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + written, bytes.size() - written,
                             static_cast<off_t>(place.offset + written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw failure("cannot write");
    written += static_cast<size_t>(n);
  }
  return place;
}

std::string UploadStore::read(const Place& place) const {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    fd = fd_;
  }
  std::string bytes(place.size, '\0');
  size_t done = 0;
  while (done < place.size) {
    const ssize_t n =
        pread(fd, bytes.data() + done, place.size - done, static_cast<off_t>(place.offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw failure("cannot read");
    done += static_cast<size_t>(n);
  }
  return bytes;
}

}  // namespace mirthly::server
