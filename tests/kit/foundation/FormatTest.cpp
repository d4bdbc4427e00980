/*
 * Tests format, a printf-style formatter that accepts arguments of any type, including text and
 * Json. It converts each argument to the type its conversion asks for, fills in defaults for
 * missing arguments, keeps unknown conversions as written, and caps widths and precisions. Every
 * result is computed when the table is built and then compared to the expected text.
 */
#include "kit/foundation/Format.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kit {
namespace {

TEST(FormatTest, ConversionsTable) {
  const Json nullValue;
  const Json* missing = nullptr;
  struct Row {
    std::string actual;
    std::string expected;
  };
  // Text is read from its leading digits. Text too large for an int saturates at 2147483647, while
  // a 64-bit number wraps: 5000000000 − 4294967296 = 705032704.
  const Row rows[] = {
      {format("更新%d条内容", 5), "更新5条内容"},
      {format("%d", "7abc"), "7"},
      {format("%d", Json("12")), "12"},
      {format("%d", 1.9), "1"},
      {format("%d", "99999999999"), "2147483647"},
      {format("%d", 5000000000LL), "705032704"},  // an int keeps the low 32 bits
      {format("%ld", 5000000000LL), "5000000000"},
      {format("%ld", -7L), "-7"},
      {format("%lu", 18446744073709551615ULL), "18446744073709551615"},
      {format("%u", 3u), "3"},
      {format("%.2f", 3.14159), "3.14"},
      {format("%.2f", "2.5"), "2.50"},
      {format("%.1f", Json(7)), "7.0"},
      {format("%f", 0.5f), "0.500000"},
      {format("%@%@", "http://img.example/", "a.jpg"), "http://img.example/a.jpg"},
      {format("%@:%@", Json(12), Json("1")), "12:1"},
      {format("%s", std::string("plain")), "plain"},
      {format("%5d|%-3s|%03d", 42, "a", 7), "   42|a  |007"},
      {format("100%%"), "100%"},
      {format("%d and %@"), "0 and (null)"},  // missing arguments
      {format("%d %d", 1), "1 0"},
      {format("%k %"), "%k %"},  // unknown conversion and a lone '%' stay as written
      {format("%@", nullValue), "<null>"},
      {format("%@", missing), "(null)"},
      {format("no conversions", 1, 2), "no conversions"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.actual, row.expected);
  }
}

TEST(FormatTest, PercentAtRendersLikeDescribe) {
  struct Row {
    std::string actual;
    std::string expected;
  };
  // Through %@, whole doubles drop their ".0", booleans print as 1 or 0, and arrays print as
  // compact JSON.
  const Row rows[] = {
      {format("%@", 7), "7"},
      {format("%@", -3LL), "-3"},
      {format("%@", 0.5), "0.5"},
      {format("%@", 1.0), "1"},
      {format("%@", Json(1.0)), "1"},
      {format("%@", true), "1"},
      {format("%@", Json(false)), "0"},
      {format("%@", "文字"), "文字"},
      {format("%@", Json::array({1, 2})), "[1,2]"},
      {format("%@", static_cast<const char*>(nullptr)), "(null)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.actual, row.expected);
  }
}

TEST(FormatTest, LongResultsAreNotTruncated) {
  const std::string longText(1000, 'x');
  EXPECT_EQ(format("[%10s]", longText), "[" + longText + "]");
  const std::string huge = format("%.2f", 1e200);
  EXPECT_EQ(huge.size(), 203u);  // 200 digits (the double is just under 10^200) and ".00"
  EXPECT_TRUE(huge.ends_with(".00"));
}

TEST(FormatTest, HugeWidthsAndPrecisionsAreCappedAtAThousand) {
  // Width 7 is smaller than the result, and the precision of 361110010 is capped to 1000 digits;
  // with "0." that gives 1002 characters.
  const std::string fixed = format("%7.361110010f", 0.5);
  EXPECT_EQ(fixed.size(), 1002u);  // "0." and 1000 digits
  EXPECT_TRUE(fixed.starts_with("0.5000"));
  // The width is capped to 1000, and the two brackets make 1002.
  EXPECT_EQ(format("[%99999999999d]", 7).size(), 1002u);
  EXPECT_EQ(format("%-2000s|", "ab"), "ab" + std::string(998, ' ') + "|");
  EXPECT_EQ(format("%.1000f", 1.0).size(), 1002u);
  // 2.5 is exactly halfway, and it rounds to the even digit.
  EXPECT_EQ(format("%.0f", 2.5), "2");
  // A dot with no digits means a precision of zero.
  EXPECT_EQ(format("%5.f|", 2.0), "    2|");
}

}  // namespace
}  // namespace kit
