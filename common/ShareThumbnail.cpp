#include "common/ShareThumbnail.h"

#include <cmath>

#include "kit/media/ImageData.h"
#include "kit/ui/GraphicsContext.h"

namespace mirthly {

kit::Size ShareThumbnail::SizeThatFits(const kit::Image& image) {
  const kit::Size size = image.size();
  return {size.width * 0.9, size.height * 0.9};
}

std::optional<std::string> ShareThumbnail::imageWithImage(const kit::ImagePtr& image,
                                                          kit::Size size) {
  if (!image) return std::nullopt;
  kit::ImageContext context(size, false, 1);
  context.context().drawImage(*image, kit::Rect(0, 0, size.width, size.height));
  return kit::JPEGRepresentation(context.image(), 0.8);
}

void ShareThumbnail::shrink(std::string& data) {
  while (data.size() > kMaxBytes) {
    const kit::ImagePtr picture = kit::imageWithData(data);
    if (!picture) return;
    const kit::Size target = SizeThatFits(*picture);
    std::optional<std::string> redrawn = imageWithImage(picture, target);
    if (!redrawn) return;
    // Each pass must make progress in pixels or in bytes. The bitmap rounds up to whole pixels,
    // so a side of 9 pixels or fewer no longer shrinks; without this check such a picture (a
    // tiny image carrying large metadata) would be redrawn for ever.
    const bool fewerPixels = std::ceil(target.width) < picture->pixelWidth() ||
                             std::ceil(target.height) < picture->pixelHeight();
    if (!fewerPixels && redrawn->size() >= data.size()) return;
    data = std::move(*redrawn);
  }
}

std::optional<kit::ShareImage> ShareThumbnail::attachment(const std::optional<std::string>& data) {
  if (!data) return std::nullopt;
  std::optional<std::string> png = kit::PNGRepresentation(kit::imageWithData(*data));
  if (!png) return std::nullopt;
  return kit::ShareImage{std::move(*png)};
}

}  // namespace mirthly
