#pragma once
// One-colour images, used as button backgrounds that the button stretches over its size.

#include "kit/ui/Color.h"
#include "kit/ui/Image.h"

namespace mirthly {

// An image of 1 x 1 point filled with `color`.
kit::ImagePtr imageWithColor(kit::Color color);

}  // namespace mirthly
