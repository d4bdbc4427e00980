/*
 * Both overloads read the count through kit's integer helpers and add the step with saturation
 * instead of wrap-around.
 */
#include "common/Count.h"

#include <limits>

namespace mirthly {

namespace {

long long clampedSum(long long count, int delta) {
  using Limits = std::numeric_limits<long long>;
  // The check runs before the addition, so the sum never overflows: a count at the maximum plus 1
  // stays at the maximum.
  if (delta > 0 && count > Limits::max() - delta) return Limits::max();
  if (delta < 0 && count < Limits::min() - delta) return Limits::min();
  return count + delta;
}

}  // namespace

long long Count::stepped(const kit::Json& record, std::string_view key, int delta) {
  return clampedSum(kit::integerValue(kit::lookup(record, key)), delta);
}

long long Count::stepped(const kit::Record& record, std::string_view key, int delta) {
  return clampedSum(kit::integerValue(record, key), delta);
}

}  // namespace mirthly
