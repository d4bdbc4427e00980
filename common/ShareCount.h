#pragma once
// Tells the server that an item was shared ("/Info/UpdateShareCount" with "id" and "type").
// Only a successful share counts, so callers send it from a share's success.

#include <functional>
#include <string>

#include "kit/net/ScopedRequest.h"

namespace mirthly {

class ShareCount {
 public:
  ShareCount() = delete;
  // `counted` runs when the server answers "Status" "y"; anything else does nothing.
  static kit::ScopedRequest send(const std::string& itemId, const std::string& type,
                                 std::function<void()> counted = {});
};

}  // namespace mirthly
