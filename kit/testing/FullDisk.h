#pragma once
// A disk that fills up, for tests: while one lives, the writes of the file layer (kit::files and
// the settings) meet a full disk from the chosen write on. A write that needs space the disk has
// not got fails with ENOSPC. Which writes need space depends on the kind of disk: on one that
// writes in place (ext4, XFS, tmpfs) only a write past the space its file already holds; on one
// that copies on write (btrfs) every write, since even an overwrite goes to new blocks. Space
// that the file layer gives back by removing a file can be written again; space freed otherwise
// (a file replaced or cut) stays taken, as when another program fills it at once. Writes of other
// code (streams, libraries), and the making of empty files, are not seen.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace kit::testing {

class FullDisk {
 public:
  enum class Kind {
    // Writes into blocks a file already holds go through.
    WritesInPlace,
    // Every write needs new blocks.
    CopiesOnWrite,
    // Nothing can be written, renamed or removed (EROFS): a disk the system made read-only.
    ReadOnly,
  };

  // `writesThatFit`: how many more writes that need space still find it.
  explicit FullDisk(int writesThatFit = 0, Kind kind = Kind::WritesInPlace);
  explicit FullDisk(Kind kind) : FullDisk(0, kind) {}
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Writes, renames and removals refused so far.
  int refused() const { return state_->refused; }

 private:
  struct State {
    Kind kind = Kind::WritesInPlace;
    std::atomic<int> fitting;
    std::atomic<int> refused{0};
    std::mutex mutex;
    // Bytes that removals gave back and no write has taken again.
    size_t freed = 0;
  };
  std::shared_ptr<State> state_;
};

}  // namespace kit::testing
