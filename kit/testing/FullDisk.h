#pragma once
// A disk that fills up, for tests: while one lives, the writes of the file layer (kit::files and
// the settings) meet a full disk from the chosen write on. A write that needs space its file does
// not hold yet fails with ENOSPC; a write into space the file already holds goes through, as it
// does on a real full disk. Space freed meanwhile stays taken, as when another program fills it
// at once. Writes of other code (streams, libraries) are not seen.

#include <atomic>
#include <memory>

namespace kit::testing {

class FullDisk {
 public:
  // `writesThatFit`: how many more writes that need space still find it.
  explicit FullDisk(int writesThatFit = 0);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Writes refused so far.
  int refused() const { return counts_->refused; }

 private:
  struct Counts {
    std::atomic<int> fitting;
    std::atomic<int> refused{0};
  };
  std::shared_ptr<Counts> counts_;
};

}  // namespace kit::testing
