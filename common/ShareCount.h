#pragma once
// Tells the server that an item was shared ("/Info/UpdateShareCount" with "id" and "type"). The
// lists, the detail screen and the photo viewer send it as the share sheet opens, whatever the
// member then picks; the video page after a signed-in member's successful share. It changes the
// server's count, so it runs to its end even when the screen that sent it goes.

#include <functional>
#include <string>

#include "kit/net/WriteRequest.h"

namespace mirthly {

class ShareCount {
 public:
  ShareCount() = delete;
  // `counted` runs when the server answers "Status" "y" (also after the sender is gone: reach
  // views weakly); anything else does nothing.
  static kit::WriteRequest send(const std::string& itemId, const std::string& type,
                                std::function<void()> counted = {});
};

}  // namespace mirthly
