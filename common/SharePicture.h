#pragma once
// The picture of a share: its address on the image host and its bytes, from the image loader's
// disk cache or downloaded.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/net/ScopedRequest.h"

namespace mirthly {

enum class SharePictureSource {
  CacheOrDownload,      // the cached bytes unchanged, else a download
  CachedPictureAsJpeg,  // the cached picture re-encoded as JPEG at 0.8, else a download
  Download,             // always a download
};

class SharePicture {
 public:
  SharePicture() = delete;

  // `path` (as the server gives it) on the image host. The path is joined as a path: one that
  // does not begin with "/" ("@other.host/x", ".other.host/x") still names a file of the image
  // host, never another host.
  static std::string address(std::string_view path);

  using Completion = std::function<void(std::optional<std::string> bytes)>;
  // The bytes for `address`; nullopt when none can be had. A cache hit completes before fetch()
  // returns; a download completes on the main loop within the HTTP client's default time-out,
  // while the returned handle lives.
  static kit::ScopedRequest fetch(const std::string& address, SharePictureSource source,
                                  Completion done);
};

}  // namespace mirthly
