#pragma once
// Recognises an uploaded picture by its bytes (JPEG, PNG or GIF) and reads its pixel size,
// without decoding it. A file name or a label sent by the client is never trusted for this.

#include <optional>
#include <string>
#include <string_view>

namespace mirthly::server {

struct ImageInfo {
  std::string extension;    // "jpg", "png" or "gif"
  std::string contentType;  // "image/jpeg", "image/png" or "image/gif"
  int width = 0;
  int height = 0;
};

class ImageProbe {
 public:
  static std::optional<ImageInfo> probe(std::string_view bytes);
};

}  // namespace mirthly::server
