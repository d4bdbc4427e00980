#pragma once
// The six entries of every share sheet, in order: five social targets and copy link. Every
// screen that shares opens the same sheet with the same texts and images.

#include <optional>
#include <string>
#include <vector>

#include "kit/services/ShareService.h"

namespace mirthly {

class ShareTarget {
 public:
  ShareTarget() = delete;

  static constexpr long kCopyLink = 5;
  static constexpr const char* kSheetTitle = "转给微信好友看，每阅读1次都有收益哦！";
  static constexpr const char* kCancelTitle = "取消";

  // "微信好友", "微信朋友圈", "新浪微博", "QQ好友", "QQ空间", "复制链接".
  static const std::vector<std::string>& titles();
  // "wechat", "circle", "sina", "qq", "space", "copy".
  static const std::vector<std::string>& images();
  // The sharing service's target for indexes 0 to 4; nullopt for copy link and anything else.
  static std::optional<kit::SharePlatform> platform(long index);
};

}  // namespace mirthly
