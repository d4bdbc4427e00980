#pragma once
// The pictures members upload, kept on disk rather than in memory: one temporary file of the
// server's own, in the system's temporary folder ($TMPDIR, else /tmp), that no folder lists
// (it is unlinked as soon as it is open), so it goes away with the process however the process
// ends. Memory holds only where each picture lies. Thread-safe.
//
// The store keeps at most limit() bytes: it never drops a picture (a published item shows it),
// so once full it refuses new ones, as it does when the disk is full.

#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mirthly::server {

class UploadStore {
 public:
  struct Place {
    size_t offset = 0;
    size_t size = 0;
  };
  // The store, or the disk under it, has no room for an upload.
  struct Full : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  static constexpr size_t kDefaultLimit = size_t{1} << 30;

  explicit UploadStore(size_t limit = kDefaultLimit) : limit_(limit) {}
  ~UploadStore();
  UploadStore(const UploadStore&) = delete;
  UploadStore& operator=(const UploadStore&) = delete;

  void setLimit(size_t bytes);
  size_t limit() const;
  // The bytes of the pictures kept.
  size_t keptBytes() const;

  // Writes the bytes after those stored before. Throws Full when they would take the store
  // beyond its limit or the disk is full, std::runtime_error when the file cannot be made or
  // written otherwise; nothing is then stored.
  Place add(std::string_view bytes);
  // Reads up to `length` bytes of the picture at `place` from `offset` on into `into`; returns
  // how many (0 at its end). Throws std::runtime_error when they cannot be read back.
  size_t read(const Place& place, size_t offset, char* into, size_t length) const;

 private:
  int open();  // with mutex_ held

  mutable std::mutex mutex_;
  int fd_ = -1;
  size_t end_ = 0;
  size_t kept_ = 0;
  size_t limit_;
};

}  // namespace mirthly::server
