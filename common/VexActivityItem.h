#pragma once
// An image button of the share sheet: its image 50 x 50 at the top centre and its title in the
// band from 55 points down to the bottom.

#include <memory>

#include "kit/ui/Button.h"

namespace mirthly {

class VexActivityItem : public kit::Button {
 public:
  explicit VexActivityItem(const kit::Rect& frame = {});
  static std::shared_ptr<VexActivityItem> create(const kit::Rect& frame = {});

  kit::Rect imageRectForContentRect(const kit::Rect& contentRect) const override;
  kit::Rect titleRectForContentRect(const kit::Rect& contentRect) const override;
};

}  // namespace mirthly
