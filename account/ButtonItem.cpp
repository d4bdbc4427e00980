/*
 * A button whose image and title rectangles are fixed offsets, whatever the content rectangle's
 * position.
 */
#include "account/ButtonItem.h"

namespace mirthly {

ButtonItem::ButtonItem(const kit::Rect& frame) : kit::Button(frame) {
  // The reason starts right after the box.
  titleLabel()->setTextAlignment(kit::TextAlignment::Left);
}

std::shared_ptr<ButtonItem> ButtonItem::create(const kit::Rect& frame) {
  return std::make_shared<ButtonItem>(frame);
}

kit::Rect ButtonItem::imageRectForContentRect(const kit::Rect& /*contentRect*/) const {
  return {0, 2, 16, 16};
}

kit::Rect ButtonItem::titleRectForContentRect(const kit::Rect& contentRect) const {
  // The title starts 4 points past the 16-point box's right edge (16 + 4 = 20).
  return {20, 0, contentRect.width() - 20, contentRect.height()};
}

}  // namespace mirthly
