#pragma once
// What the ad service asks of a screen's own banner (the detail screen's, the tag page's): the
// publisher of the shared banner, and the location may be used. It holds no state, so one serves
// every banner.

#include <memory>
#include <string>

#include "kit/controls/AdBannerView.h"

namespace mirthly {

class BannerDelegate : public kit::AdBannerDelegate {
 public:
  static std::shared_ptr<BannerDelegate> shared();

  std::string publisherId() override;
  bool locationAllowed() override { return true; }
};

}  // namespace mirthly
