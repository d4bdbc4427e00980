#pragma once
// Rendering SVG sources (the bundle's artwork) into images with librsvg.

#include <string_view>

#include "kit/ui/Image.h"

namespace kit {

// The drawing at its intrinsic size (width and height, else the view box) in points, rendered at
// `scale` pixels per point; nullptr for text that is not a renderable SVG.
ImagePtr imageFromSvg(std::string_view svg, double scale);

}  // namespace kit
