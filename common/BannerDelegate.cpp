/*
 * One delegate without state serves every banner, and each call reads the publisher id from the
 * shared configuration.
 */
#include "common/BannerDelegate.h"

#include "kit/services/Configuration.h"

namespace mirthly {

std::shared_ptr<BannerDelegate> BannerDelegate::shared() {
  static const auto instance = std::make_shared<BannerDelegate>();
  return instance;
}

std::string BannerDelegate::publisherId() { return kit::Configuration::shared().adPublisherId(); }

}  // namespace mirthly
