#pragma once
// The share thumbnail rule every sharing screen applies: picture data over 32768 bytes is
// redrawn at 0.9 of its size and re-encoded as JPEG at quality 0.8 until it fits, and the
// picture is handed to the sharing service as PNG.

#include <cstddef>
#include <optional>
#include <string>

#include "kit/services/ShareService.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Image.h"

namespace mirthly {

class ShareThumbnail {
 public:
  static constexpr std::size_t kMaxBytes = 32768;

  // 0.9 of the image's width and height.
  static kit::Size SizeThatFits(const kit::Image& image);
  // `image` drawn into a new bitmap of exactly `size` at scale 1, as JPEG at quality 0.8;
  // nullopt when there is nothing to draw.
  static std::optional<std::string> imageWithImage(const kit::ImagePtr& image, kit::Size size);

  // Shrinks `data` in place while it is over kMaxBytes. The loop also stops, leaving the data as
  // it last was, when the data does not decode as a picture or a pass would no longer make the
  // picture smaller, so it always ends.
  static void shrink(std::string& data);

  // The picture attachment of a share: `data` decoded as a still picture and encoded as PNG;
  // nullopt when there is no data or it is not a picture.
  static std::optional<kit::ShareImage> attachment(const std::optional<std::string>& data);
};

}  // namespace mirthly
