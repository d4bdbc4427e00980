#pragma once
// Pictures kept at the pixels they are shown with: a picture never drawn wider than some number
// of pixels needs no more of them, and a 16-megapixel photo shown the width of a phone holds
// 64 MiB where 2 MiB show the same.

#include "kit/ui/Image.h"

namespace kit {

// The picture scaled down to `pixelWidth` pixels wide (every frame of an animation, with a good
// filter, its height in proportion); its size in points stays, its scale growing to match. The
// picture itself when it is no wider, or when `pixelWidth` is not positive.
ImagePtr fitToPixelWidth(const ImagePtr& image, int pixelWidth);

}  // namespace kit
