/*
 * Overrides the button's layout hooks: a fixed 50 x 50 image centred at the top, and the title
 * from y = 55 to the bottom.
 */
#include "common/VexActivityItem.h"

namespace mirthly {

VexActivityItem::VexActivityItem(const kit::Rect& frame) : kit::Button(frame) {}

std::shared_ptr<VexActivityItem> VexActivityItem::create(const kit::Rect& frame) {
  return std::make_shared<VexActivityItem>(frame);
}

kit::Rect VexActivityItem::imageRectForContentRect(const kit::Rect& contentRect) const {
  // The width of the content rect sets the centring: for a 70-point item, the image starts at x =
  // 10.
  return kit::Rect((contentRect.width() - 50) / 2, 0, 50, 50);
}

kit::Rect VexActivityItem::titleRectForContentRect(const kit::Rect& contentRect) const {
  return kit::Rect(0, 55, contentRect.width(), contentRect.height() - 55);
}

}  // namespace mirthly
