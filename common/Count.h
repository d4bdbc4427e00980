#pragma once
// The counts of a record (likes, dislikes, shares, comment likes) as the client changes them:
// read as integers (numbers or decimal texts, absent 0) and stepped by one without overflow, so
// a count past the top of a 32-bit integer still takes a like.

#include <string_view>

#include "kit/foundation/Values.h"

namespace mirthly {

class Count {
 public:
  Count() = delete;

  // The count under `key` of `record`, plus `delta`, held within the range of long long.
  static long long stepped(const kit::Json& record, std::string_view key, int delta);
  static long long stepped(const kit::Record& record, std::string_view key, int delta);
};

}  // namespace mirthly
