#pragma once
// The pictures members upload, kept on disk rather than in memory: one temporary file of the
// server's own, in the system's temporary folder ($TMPDIR, else /tmp), that no folder lists
// (it is unlinked as soon as it is open), so it goes away with the process however the process
// ends. Memory holds only where each picture lies. Thread-safe.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace mirthly::server {

class UploadStore {
 public:
  struct Place {
    size_t offset = 0;
    size_t size = 0;
  };

  UploadStore() = default;
  ~UploadStore();
  UploadStore(const UploadStore&) = delete;
  UploadStore& operator=(const UploadStore&) = delete;

  // Writes the bytes after those stored before; throws std::runtime_error when the file cannot
  // be made or written (a full disk); nothing is then stored.
  Place add(std::string_view bytes);
  // The bytes stored at `place`; throws std::runtime_error when they cannot be read back.
  std::string read(const Place& place) const;

 private:
  int open();  // with mutex_ held

  mutable std::mutex mutex_;
  int fd_ = -1;
  size_t end_ = 0;
};

}  // namespace mirthly::server
