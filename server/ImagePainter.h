#pragma once
// Draws the demo's pictures: cartoon faces, stripes, bubbles, tall comic strips, video covers,
// avatars, the logo, banners and animated GIFs, all from an ImageSpec alone, so the same spec
// always gives the same bytes.

#include <string>

#include "server/ContentModel.h"

namespace mirthly::server {

class ImagePainter {
 public:
  // The encoded picture (JPEG, PNG or GIF as the spec says).
  static std::string paint(const ImageSpec& spec);
  static const char* contentType(ImageSpec::Format format);
};

}  // namespace mirthly::server
