#include "common/LikeToggle.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "common/Count.h"

namespace mirthly {

namespace {

// A count never goes below 0: undoing a like of a record served with its flag set and a count of
// 0 would otherwise show -1, a plainly wrong figure.
void step(kit::Json& record, std::string_view key, int delta) {
  record[std::string(key)] = std::max(0LL, Count::stepped(record, key, delta));
}

bool flag(const kit::Json& record, std::string_view key) {
  return kit::boolValue(kit::lookup(record, key));
}

}  // namespace

void LikeToggle::toggle(kit::Json& record, LikeAction action, std::string_view upKey,
                        std::string_view downKey, LikeOrder order) {
  const bool like = action == LikeAction::Like;
  const char* own = like ? "propIsUp" : "propIsDown";
  const char* other = like ? "propIsDown" : "propIsUp";
  const std::string_view ownCount = like ? upKey : downKey;
  const std::string_view otherCount = like ? downKey : upKey;
  if (order == LikeOrder::OwnMarkFirst && flag(record, own)) {
    step(record, ownCount, -1);
    record[own] = 0;
    return;
  }
  if (flag(record, other)) {
    step(record, otherCount, -1);
    record[other] = 0;
  }
  if (flag(record, own)) {
    step(record, ownCount, -1);
    record[own] = 0;
  } else {
    step(record, ownCount, +1);
    record[own] = 1;
  }
}

void LikeToggle::countShare(kit::Json& record, std::string_view shareKey) {
  step(record, shareKey, +1);
  record["propIsShare"] = 1;
}

}  // namespace mirthly
