#pragma once
// What a list screen shares for one row: the link by the screen's letter (or the record's type
// on the mixed lists), the content table of the screen's family, and the picture with its source.

#include <functional>
#include <memory>

#include "common/ShareSession.h"
#include "feeds/FeedScreenConfig.h"
#include "kit/foundation/Values.h"

namespace mirthly {

class FeedShare {
 public:
  FeedShare() = delete;
  // A session for `record` as it is now; `onShared` runs after each successful share. Null for
  // screens whose rows do not share (the article list).
  static std::shared_ptr<ShareSession> session(const FeedScreenConfig& config,
                                               const kit::Json& record,
                                               std::function<void()> onShared);
};

}  // namespace mirthly
