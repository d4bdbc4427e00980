#pragma once
// Draws the demo's pictures: cartoon faces, stripes, bubbles, tall comic strips, video covers,
// avatars, the logo, banners and animated GIFs, all from an ImageRecipe alone, so the same recipe
// always gives the same bytes.

#include <string>

#include "server/ContentModel.h"

namespace mirthly::server {

class ImagePainter {
 public:
  // The encoded picture (JPEG, PNG or GIF as the recipe says).
  static std::string paint(const ImageRecipe& recipe);
  static const char* contentType(ImageRecipe::Format format);
};

}  // namespace mirthly::server
