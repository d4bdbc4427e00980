/*
 * Holds the sheet's fixed entries as function-local statics, built on first call, and maps sheet
 * indexes to sharing platforms.
 */
#include "common/ShareTarget.h"

namespace mirthly {

const std::vector<std::string>& ShareTarget::titles() {
  // This order must match images() and platform(): index i names the title, the image and the
  // target together, with 5 being copy link.
  static const std::vector<std::string> kTitles = {"微信好友", "微信朋友圈", "新浪微博",
                                                   "QQ好友",   "QQ空间",     "复制链接"};
  return kTitles;
}

const std::vector<std::string>& ShareTarget::images() {
  static const std::vector<std::string> kImages = {"wechat", "circle", "sina",
                                                   "qq",     "space",  "copy"};
  return kImages;
}

std::optional<kit::SharePlatform> ShareTarget::platform(long index) {
  switch (index) {
    case 0:
      return kit::SharePlatform::WeChatFriend;
    case 1:
      return kit::SharePlatform::WeChatMoments;
    case 2:
      return kit::SharePlatform::SinaWeibo;
    case 3:
      return kit::SharePlatform::QQFriend;
    case 4:
      return kit::SharePlatform::QZone;
    default:
      return std::nullopt;
  }
}

}  // namespace mirthly
