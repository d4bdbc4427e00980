/*
 * Tests DateFormatter patterns, parsing and the injectable current-time source, all under a fixed
 * zone. SetUp pins the zone to UTC+8 for every test, and TearDown restores the default zone and
 * the real clock, so results do not depend on the machine's settings.
 */
#include "kit/foundation/Dates.h"

#include <cmath>

#include <gtest/gtest.h>

namespace kit {
namespace {

// 2024-03-05 in a fixed UTC+8 zone (no daylight saving).
constexpr double kAt0105 = 1709571909;  // 01:05:09
constexpr double kAt1305 = 1709615109;  // 13:05:09
constexpr double kAt0005 = 1709568309;  // 00:05:09
constexpr double kAt1205 = 1709611509;  // 12:05:09

class DatesTest : public ::testing::Test {
 protected:
  // A POSIX TZ string for a zone eight hours east of UTC with no daylight rule, so the constants
  // above map to the hours written next to them.
  void SetUp() override { setTimeZoneForTesting("CST-8"); }
  void TearDown() override {
    setTimeZoneForTesting("");
    setCurrentTimeSourceForTesting(nullptr);
  }
};

TEST_F(DatesTest, PatternsAtMorningAndAfternoon) {
  struct Row {
    const char* pattern;
    double time;
    const char* expected;
  };
  // "hh" is a 12-hour field with no AM/PM marker, so 13:05 prints as 01 and 00:05 as 12. Quoted
  // text is copied as written, and '' stands for one apostrophe. Single M, d, H and m drop their
  // leading zeros.
  const Row rows[] = {
      {"yyyy-MM-dd HH:mm:ss", kAt0105, "2024-03-05 01:05:09"},
      {"yyyy-MM-dd HH:mm:ss", kAt1305, "2024-03-05 13:05:09"},
      {"yyyy-MM-dd", kAt1305, "2024-03-05"},
      {"yyyy-MM-dd-hh-mm-ss", kAt0105, "2024-03-05-01-05-09"},
      {"yyyy-MM-dd-hh-mm-ss", kAt1305, "2024-03-05-01-05-09"},
      {"yyyyMMddhhmmss", kAt0105, "20240305010509"},
      {"yyyyMMddhhmmss", kAt1305, "20240305010509"},
      {"yyyyMMddhhmmss", kAt0005, "20240305120509"},
      {"yyyyMMddhhmmss", kAt1205, "20240305120509"},
      {"yyyy'年'M'月'd'日' H:m", kAt0105, "2024年3月5日 1:5"},
      {"'it''s' yy", kAt0105, "it's 24"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DateFormatter(row.pattern).stringFromDate(row.time), row.expected) << row.pattern;
  }
}

TEST_F(DatesTest, TimeZoneChangesTheLocalText) {
  setTimeZoneForTesting("UTC");
  // In UTC the same instant is eight hours earlier: 01:05:09 at +8 is 17:05:09 on the previous
  // day.
  EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss").stringFromDate(kAt0105), "2024-03-04 17:05:09");
  // Fractions of a second are dropped, not rounded: adding 0.999 still shows :09.
  EXPECT_EQ(DateFormatter("HH:mm:ss").stringFromDate(kAt0105 + 0.999), "17:05:09");
}

TEST_F(DatesTest, ParsingReadsBackWhatFormattingWrote) {
  const DateFormatter full("yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(full.dateFromString("2024-03-05 13:05:09"), kAt1305);
  EXPECT_EQ(full.dateFromString(full.stringFromDate(kAt0105)), kAt0105);
  EXPECT_EQ(DateFormatter("yyyyMMddhhmmss").dateFromString("20240305010509"), kAt0105);
  // Without an AM/PM marker "hh" is a morning hour: 12 is just after midnight.
  EXPECT_EQ(DateFormatter("yyyyMMddhhmmss").dateFromString("20240305120509"), kAt0005);
  // A date-only pattern parses to local midnight, which is 00:05:09 minus 5 minutes and 9 seconds.
  EXPECT_EQ(DateFormatter("yyyy-MM-dd").dateFromString("2024-03-05"), kAt0005 - 5 * 60 - 9);
}

TEST_F(DatesTest, ParsingRefusesTextThatIsNoDate) {
  const DateFormatter full("yyyy-MM-dd HH:mm:ss");
  // Each input fails a different check: empty text, a missing time, trailing text, a day the month
  // does not have, month 13, hour 24, minute 60, letters in place of digits, and the wrong
  // separators.
  for (const char* bad : {"", "2024-03-05", "2024-03-05 13:05:09x", "2024-02-30 00:00:00",
                          "2024-13-01 00:00:00", "2024-03-05 24:00:00", "2024-03-05 13:60:00",
                          "abcd-03-05 13:05:09", "2024/03/05 13:05:09"}) {
    EXPECT_EQ(full.dateFromString(bad), std::nullopt) << bad;
  }
  // The input is one digit short.
  EXPECT_EQ(DateFormatter("yyyyMMddhhmmss").dateFromString("2024030501050"), std::nullopt);
  // "hh" takes only the hours 1 to 12, so an hour of 00 is refused.
  EXPECT_EQ(DateFormatter("yyyyMMddhhmmss").dateFromString("20240305000509"), std::nullopt);
}

TEST_F(DatesTest, CurrentTimeComesFromTheInjectedSource) {
  setCurrentTimeSourceForTesting([] { return kAt1305; });
  EXPECT_EQ(currentTime(), kAt1305);
  EXPECT_EQ(DateFormatter("yyyy-MM-dd").stringFromDate(currentTime()), "2024-03-05");
  setCurrentTimeSourceForTesting(nullptr);
  // With the source cleared, the real clock is used again, and it reads later than the 2024
  // constant.
  EXPECT_GT(currentTime(), kAt1305);
  // NaN formats as an empty string.
  EXPECT_EQ(DateFormatter("yyyy").stringFromDate(std::nan("")), "");
}

}  // namespace
}  // namespace kit
