/*
 * Draws a one-point square of the colour in an offscreen image context and returns the result.
 */
#include "common/ImageCustom.h"

#include "kit/ui/GraphicsContext.h"

namespace mirthly {

kit::ImagePtr imageWithColor(kit::Color color) {
  kit::Rect rect{0, 0, 1, 1};
  kit::ImageContext context(rect.size);
  context.context().setFillColor(color);
  context.context().fillRect(rect);
  return context.image();
}

}  // namespace mirthly
