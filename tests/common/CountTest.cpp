// Counts at the ends of the integers: likes, dislikes and shares step past the top of a 32-bit
// integer and stop at the top of a 64-bit one.

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "common/Count.h"
#include "common/LikeToggle.h"

namespace mirthly {
namespace {

// kIntTop + 1 is 2147483648, one past the top of a 32-bit int, so a count kept in an int would
// wrap at that step.
constexpr long long kIntTop = std::numeric_limits<int>::max();
constexpr long long kTop = std::numeric_limits<long long>::max();

TEST(CountTest, TogglesAndSharesStepPastTheTopOfIntAndStopAtTheTopOfLongLong) {
  struct Case {
    const char* what;
    kit::Json record;
    LikeAction action;
    kit::Json up, down;
  };
  // A count sent as decimal text is read as a number and written back as a number.
  // 18446744073709551615 is the unsigned 64-bit top, and "99999999999999999999" is larger still.
  // Both clamp to kTop, so a like stays at kTop and an undone like gives kTop - 1.
  const Case cases[] = {
      {"a like at the top of int",
       {{"up", kIntTop}, {"down", 3}},
       LikeAction::Like,
       kIntTop + 1,
       3},
      {"a like of a decimal text", {{"up", "2147483647"}}, LikeAction::Like, kIntTop + 1, nullptr},
      {"a dislike of a liked record",
       {{"up", kIntTop + 1}, {"down", kIntTop}, {"propIsUp", 1}},
       LikeAction::Dislike,
       kIntTop,
       kIntTop + 1},
      {"a like at the top of long long", {{"up", kTop}}, LikeAction::Like, kTop, nullptr},
      {"a like beyond long long",
       {{"up", 18446744073709551615ULL}},
       LikeAction::Like,
       kTop,
       nullptr},
      {"an undone like beyond long long",
       {{"up", "99999999999999999999"}, {"propIsUp", 1}},
       LikeAction::Like,
       kTop - 1,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::Json record = c.record;
    LikeToggle::toggle(record, c.action, "up", "down");
    EXPECT_EQ(record["up"], c.up);
    // Cases with no down count leave down null, and then down is not checked.
    if (!c.down.is_null()) {
      EXPECT_EQ(record["down"], c.down);
    }
    // A like sets propIsUp only when the record was not liked before. A dislike always leaves it
    // clear, even on a liked record.
    const bool liked =
        c.action == LikeAction::Like && !kit::boolValue(kit::lookup(c.record, "propIsUp"));
    EXPECT_EQ(kit::boolValue(kit::lookup(record, "propIsUp")), liked);
  }

  kit::Json shared = {{"share", kIntTop}};
  LikeToggle::countShare(shared, "share");
  EXPECT_EQ(shared["share"], kIntTop + 1);
  // Stepping down from the lowest long long stays there instead of wrapping to the top.
  EXPECT_EQ(Count::stepped(kit::Json{{"n", std::numeric_limits<long long>::min()}}, "n", -1),
            std::numeric_limits<long long>::min());
  EXPECT_EQ(Count::stepped(kit::Json::object(), "n", -1), -1) << "absent reads as 0";
}

}  // namespace
}  // namespace mirthly
