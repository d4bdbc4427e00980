#pragma once
// The clips of the video items, made on their first request and then kept for the run.
// Thread-safe: one clip is made at a time, and a request that waits for it gets the same bytes.

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace mirthly::server {

class ClipHost {
 public:
  static constexpr const char* kContentType = "video/webm";

  // The clip of video item `id` (a catalogue video); null when it cannot be made.
  std::shared_ptr<const std::string> clip(long long id);

 private:
  std::mutex mutex_;
  std::map<long long, std::shared_ptr<const std::string>> clips_;
};

}  // namespace mirthly::server
