#pragma once

namespace kit {

// The five share targets, in the share sheet's order.
enum class SharePlatform { WeChatFriend, WeChatMoments, SinaWeibo, QQFriend, QZone };

}  // namespace kit
