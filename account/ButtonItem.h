#pragma once
// A check-box style button for the report reasons: a 16-point box picture on the left ("off",
// "on" when selected) and the reason 20 points from the left edge.

#include <memory>

#include "kit/ui/Button.h"

namespace mirthly {

class ButtonItem : public kit::Button {
 public:
  explicit ButtonItem(const kit::Rect& frame = {});
  static std::shared_ptr<ButtonItem> create(const kit::Rect& frame = {});

  // (0, 2, 16, 16), wherever the content rectangle lies.
  kit::Rect imageRectForContentRect(const kit::Rect& contentRect) const override;
  // (20, 0, content width - 20, content height).
  kit::Rect titleRectForContentRect(const kit::Rect& contentRect) const override;
};

}  // namespace mirthly
