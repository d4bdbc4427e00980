#pragma once
// Checks an uploaded picture before the server publishes it: its bytes (never its file name or
// label) must be a JPEG, PNG or GIF whose declared size the client's decoders accept (a JPEG
// at some scale down to 1/8, anything else within kit::kMaxDecodedPixels), and it must decode
// as the client decodes it (a GIF its first frame). A few bytes can declare a 65535 × 65535
// canvas; such a file is refused here rather than handed to every client that shows it.
// The size reported is the one the picture declares, even when it decodes scaled down.

#include <cstddef>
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
  // Decodes running at once, each holding up to 64 MiB of pixels; further uploads wait.
  static constexpr std::ptrdiff_t kConcurrentDecodes = 2;

  static std::optional<ImageInfo> probe(std::string_view bytes);
  // How many decodes run at this moment, in the whole process.
  static int decodesRunning();
};

}  // namespace mirthly::server
