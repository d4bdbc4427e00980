#pragma once

#include <string>

#include "kit/services/SharePlatform.h"

namespace kit {

enum class ShareState { Success, Fail, Cancel };

struct ShareResult {
  ShareState state = ShareState::Fail;
  SharePlatform platform = SharePlatform::WeChatFriend;
  std::string error;  // why a share failed; "" otherwise
};

}  // namespace kit
