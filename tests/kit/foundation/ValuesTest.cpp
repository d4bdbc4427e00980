/*
 * Tests the lenient readers that turn a possibly missing or null Json into int, 64-bit integer,
 * double, float, bool or text, plus the Record key lookups and deep copy. The tables keep a
 * missing value (null pointer) apart from JSON null. Text is read from its leading number,
 * out-of-range numbers clamp, and containers read as zero or false.
 */
#include "kit/foundation/Values.h"

#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kit {
namespace {

// In the tables nullopt stands for a missing value (nullptr) and Json() for JSON null.
const Json* pointer(const std::optional<Json>& value) { return value ? &*value : nullptr; }

TEST(ValuesTest, IntValueReadsNumbersTextBoolsAndNothing) {
  struct Row {
    std::optional<Json> value;
    int expected;
  };
  // Text parses a leading integer after whitespace and one sign, stopping at the first non-digit;
  // "- 5" has no digit after its sign, so it gives 0. Doubles truncate toward zero, NaN gives 0,
  // and overflow clamps to INT_MIN or INT_MAX.
  const Row rows[] = {
      {Json(7), 7},
      {Json("7"), 7},
      {Json("7abc"), 7},
      {Json(""), 0},
      {Json(), 0},
      {std::nullopt, 0},
      {Json(1.9), 1},
      {Json(-1.9), -1},
      {Json(true), 1},
      {Json(false), 0},
      {Json(" 12"), 12},
      {Json("\t-3x"), -3},
      {Json("+4"), 4},
      {Json("abc"), 0},
      {Json("- 5"), 0},
      {Json("99999999999"), INT_MAX},
      {Json("-99999999999"), INT_MIN},
      {Json(5000000000LL), INT_MAX},
      {Json(1e20), INT_MAX},
      {Json(-1e20), INT_MIN},
      {Json(std::nan("")), 0},
      {Json::array({7}), 0},
      {Json::object({{"a", 7}}), 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(intValue(pointer(row.value)), row.expected)
        << (row.value ? row.value->dump() : "missing");
  }
}

// "-9223372036854775808" is exactly LLONG_MIN, while text beyond either limit and an unsigned
// value above LLONG_MAX clamp to the nearer limit.
TEST(ValuesTest, IntegerValueKeepsSixtyFourBitsAndClampsBeyond) {
  const Json longText("99999999999");
  const Json hugeText("99999999999999999999");
  const Json hugeNegative("-99999999999999999999");
  const Json lowest("-9223372036854775808");
  const Json bigUnsigned(18446744073709551615ULL);
  EXPECT_EQ(integerValue(&longText), 99999999999LL);
  EXPECT_EQ(integerValue(&hugeText), LLONG_MAX);
  EXPECT_EQ(integerValue(&hugeNegative), LLONG_MIN);
  EXPECT_EQ(integerValue(&lowest), LLONG_MIN);
  EXPECT_EQ(integerValue(&bigUnsigned), LLONG_MAX);
}

TEST(ValuesTest, DoubleValueReadsTheLeadingDecimalNumber) {
  struct Row {
    std::optional<Json> value;
    double expected;
  };
  // Only decimal forms count: "0x1A" stops after its "0" and "inf" has no number at all; a
  // dangling "e" is ignored. Underflow gives 0 and overflow gives infinity, which the integer
  // readers would clamp instead.
  const Row rows[] = {
      {Json("1.5e3px"), 1500.0},
      {Json(" -0.25"), -0.25},
      {Json(".5"), 0.5},
      {Json("1.10"), 1.1},
      {Json("2.0.1"), 2.0},
      {Json("1e"), 1.0},
      {Json("abc"), 0.0},
      {Json("0x1A"), 0.0},
      {Json("inf"), 0.0},
      {Json("1e-400"), 0.0},
      {Json(7), 7.0},
      {Json(true), 1.0},
      {Json(), 0.0},
      {std::nullopt, 0.0},
  };
  for (const Row& row : rows) {
    EXPECT_DOUBLE_EQ(doubleValue(pointer(row.value)), row.expected)
        << (row.value ? row.value->dump() : "missing");
  }
  const Json overflow("1e400");
  EXPECT_TRUE(std::isinf(doubleValue(&overflow)));
  const Json floatText("0.1");
  EXPECT_FLOAT_EQ(floatValue(&floatText), 0.1f);
}

TEST(ValuesTest, BoolValueFollowsTheLeadingCharacter) {
  struct Row {
    std::optional<Json> value;
    bool expected;
  };
  // After leading whitespace, text is true on Y, y, T or t, or when a nonzero digit follows any
  // sign and leading zeros, so " 007" and "-1" are true but "000" is false.
  const Row rows[] = {
      {Json(true), true},        {Json(false), false}, {Json(1), true},
      {Json(0), false},          {Json(0.5), true},    {Json(0.0), false},
      {Json("YES"), true},       {Json("yes"), true},  {Json("true"), true},
      {Json("T"), true},         {Json("1"), true},    {Json(" 007"), true},
      {Json("-1"), true},        {Json("NO"), false},  {Json("false"), false},
      {Json("0"), false},        {Json("000"), false}, {Json(""), false},
      {Json("abc"), false},      {Json(), false},      {std::nullopt, false},
      {Json::array({1}), false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(boolValue(pointer(row.value)), row.expected)
        << (row.value ? row.value->dump() : "missing");
  }
}

TEST(ValuesTest, DescribeRendersAsPercentAt) {
  struct Row {
    std::optional<Json> value;
    const char* expected;
  };
  // Integers print exactly even above the signed 64-bit range, whole doubles drop ".0", booleans
  // print as 1 or 0, JSON null as <null>, a missing value as (null), and containers as compact
  // JSON.
  const Row rows[] = {
      {Json(7), "7"},
      {Json(-3), "-3"},
      {Json(18446744073709551615ULL), "18446744073709551615"},
      {Json(0.5), "0.5"},
      {Json(1.0), "1"},
      {Json(0.1), "0.1"},
      {Json(-2.25), "-2.25"},
      {Json("text 你好"), "text 你好"},
      {Json(""), ""},
      {Json(true), "1"},
      {Json(false), "0"},
      {Json(), "<null>"},
      {std::nullopt, "(null)"},
      {Json::array({1, "a"}), "[1,\"a\"]"},
      {Json::object({{"a", nullptr}}), "{\"a\":null}"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(describe(pointer(row.value)), row.expected)
        << (row.value ? row.value->dump() : "missing");
  }
  // Invalid UTF-8 inside a container must not throw.
  const Json broken = Json::array({std::string("\xff\xfe")});
  EXPECT_NO_THROW(describe(broken));
}

TEST(ValuesTest, RecordKeyReadersKeepMissingApartFromNull) {
  // The stored null under "gone" is what lets describe answer "<null>" there but "(null)" for
  // "absent", since lookup finds the one and returns nullptr for the other.
  const Record record = makeRecord({{"count", "12"}, {"gone", nullptr}, {"name", "Ann"}});
  EXPECT_EQ(intValue(record, "count"), 12);
  EXPECT_EQ(describe(record, "gone"), "<null>");
  EXPECT_EQ(describe(record, "absent"), "(null)");
  EXPECT_EQ(lookup(record, "absent"), nullptr);
  ASSERT_NE(lookup(record, "gone"), nullptr);
  EXPECT_EQ(stringValue(record, "name"), "Ann");
  EXPECT_EQ(stringValue(record, "count"), "12");
  EXPECT_EQ(stringValue(record, "gone"), "");
  // Reading never inserts a key.
  EXPECT_EQ(record->size(), 3u);
  // A default-constructed Record reads as having no keys.
  EXPECT_EQ(intValue(Record(), "count"), 0);
  EXPECT_EQ(lookup(Json::array({1}), "0"), nullptr);
}

TEST(ValuesTest, MutableCopyIsDeep) {
  const Record original = makeRecord({{"tags", Json::array({{{"Tag_ID", 1}}})}, {"up", 3}});
  // Nested arrays and objects are copied too, so edits through the copy leave the original alone;
  // copying a null Record gives an empty object.
  const Record copy = mutableCopy(original);
  (*copy)["up"] = 4;
  (*copy)["tags"][0]["Tag_ID"] = 9;
  EXPECT_EQ(original->at("up"), 3);
  EXPECT_EQ(original->at("tags").at(0).at("Tag_ID"), 1);
  EXPECT_NE(copy.get(), original.get());
  EXPECT_EQ(*mutableCopy(nullptr), Json::object());
}

}  // namespace
}  // namespace kit
