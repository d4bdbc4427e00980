/*
 * Tests the string helpers: turning the server's "/Date(ms)/" text into a relative age or a
 * calendar date, the current time as text, stripping tags and line markers from text, the cache
 * path, and text measuring with line spacing. The relative-time fixture pins the time zone to
 * Shanghai and the clock to the fixture's `now`, which a test may move before calling the code
 * under test. TearDown clears both, so later tests see the real clock and zone again. The
 * measuring test installs fixed text metrics, so widths and heights come out exact.
 */
#include "common/StringExtension.h"

#include <gtest/gtest.h>

#include "kit/foundation/Dates.h"
#include "kit/foundation/Paths.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/TextMeasurer.h"

namespace mirthly {
namespace {

// 2015-04-14 16:00:00 in Shanghai (08:00 UTC).
constexpr double kNow = 1428998400;

class RelativeTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::setTimeZoneForTesting("Asia/Shanghai");
    // The lambda reads `now` on every call, so a test that assigns `now` after SetUp changes the
    // time the code sees without installing a new source.
    kit::setCurrentTimeSourceForTesting([this] { return now; });
  }
  void TearDown() override {
    kit::setCurrentTimeSourceForTesting({});
    kit::setTimeZoneForTesting("");
  }
  // The server's form of a date `age` seconds before now, with milliseconds.
  static std::string ago(double age, const std::string& tail = ")/") {
    // Example: age 60 gives (1428998400 - 60) * 1000 + 123 = 1428998340123. The cases below still
    // expect the whole-second answer, such as 1分钟前 for 60, so the extra 123 ms must not count
    // toward the age.
    return "/Date(" + std::to_string(static_cast<long long>((kNow - age) * 1000) + 123) + tail;
  }
  double now = kNow;
};

TEST_F(RelativeTimeTest, AgeBoundaries) {
  struct Case {
    double age;
    const char* expected;
  };
  // Under 60 s reads 刚刚, under 3600 s whole minutes, under 86400 s whole hours, and from 86400 s
  // the local date. Any future time within a day also reads 刚刚, while two days ahead shows the
  // date.
  const Case cases[] = {
      {0, "刚刚"},
      {59, "刚刚"},
      {60, "1分钟前"},
      {3599, "59分钟前"},
      {3600, "1小时前"},
      {86399, "23小时前"},
      {86400, "2015-04-13"},
      {-600, "刚刚"},  // ten minutes in the future
      {-86399, "刚刚"},
      {-2 * 86400, "2015-04-16"},  // two days in the future
      {400 * 86400, "2014-03-10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    EXPECT_EQ(getDateFromJsonString(ago(c.age)), c.expected);
  }
}

TEST_F(RelativeTimeTest, SuffixesAndMalformedTexts) {
  EXPECT_EQ(getDateFromJsonString(ago(7200, "+0800)/")), "2小时前");
  // A space before the number is still parsed, and this instant equals kNow, so the age is zero.
  EXPECT_EQ(getDateFromJsonString("/Date( 1428998400000)/"), "刚刚");
  struct Case {
    const char* text;
    const char* expected;
  };
  // Text that yields no number, or a number no calendar can hold, gives an empty string. Zero is
  // the epoch, shown as a Shanghai date.
  const Case cases[] = {
      {"", ""},
      {"2015-04-14", ""},  // no "("
      {"/Date()/", ""},    // no number
      {"/Date(abc)/", ""},
      {"/Date(-)/", ""},
      {"/Date(1e999)/", ""},  // no calendar holds it
      {"/Date(0)/", "1970-01-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(getDateFromJsonString(c.text), c.expected);
  }
}

// The two instants are 1446360300 - 1446358500 = 1800 s apart. Both fall in the repeated 01:00
// hour, so the age must come from the instants, not from their wall-clock fields.
TEST_F(RelativeTimeTest, RepeatedDaylightSavingHourDoesNotShiftTheAge) {
  kit::setTimeZoneForTesting("America/New_York");
  // 01:45 on the night the clocks go back, the second time round (06:45 UTC); the item is from
  // 01:15 of that same second hour, 30 minutes earlier.
  now = 1446360300;
  EXPECT_EQ(getDateFromJsonString("/Date(1446358500000)/"), "30分钟前");
}

TEST_F(RelativeTimeTest, CurrentTimeText) {
  // 0.9 s past the whole second still prints :00, so the fraction is dropped rather than rounded.
  now = kNow + 0.9;
  EXPECT_EQ(getCruttentTime(), "2015-04-14 16:00:00");
}

TEST(GetTextTest, StripsTagsAndLineMarkersThenSplitsAtBars) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"<p>标题</p>|<b>正文</b>", "正文"},
      {"a|b|c", "a"},
      {"no bar", "no bar"},
      {"line/none/n", "lineone"},
      {"line\none", "line\none"},
      {"/n<br/>第一行/n第二行</p>/n", "第一行第二行"},
      {"看这个 http://news.example/a/net.html", "看这个 http:/ews.example/aet.html"},
      {"/", "/"},
      {"n/", "n/"},
      {"//nn", "/n"},
      {"|second", "second"},
      {"first|", ""},
      {"", ""},
      {"<img src=\"x.png\"/>|", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(getText(c.text), c.expected);
  }
}

TEST(StringExtensionTest, CachePathIsInDocuments) {
  // TestHome gives the test its own home, so documents() points inside it.
  kit::testing::TestHome home;
  EXPECT_EQ(getCachePath("video", ".txt"), (kit::paths::documents() / "video.txt").string());
}

TEST(StringExtensionTest, MeasuringAndLineSpacedText) {
  // With these metrics a 14-point CJK character is 14 wide and a line is 21 high. So "你好你好" in
  // width 30 fits two characters per line: 28 wide and two lines, 42 high.
  kit::ScopedFixedTextMetrics metrics;
  kit::Font font = kit::Font::systemFont(14);
  EXPECT_EQ(textSizeWithFont("", font, {345, 1e9}), 0);
  EXPECT_EQ(sizeWithFont("你好你好", font, {30, 1e9}), (kit::Size{28, 42}));
  EXPECT_EQ(textSizeWithFont("ab", font, {345, 1e9}), 14);

  auto text = attributedStringFromStingWithFont("第一行第二行", font, 6);
  ASSERT_EQ(text.string(), "第一行第二行");
  auto attrs = text.attributesAt(5);
  ASSERT_TRUE(attrs.font && attrs.paragraphStyle);
  EXPECT_EQ(*attrs.font, font);
  EXPECT_EQ(attrs.paragraphStyle->lineSpacing, 6);
  kit::TextLayoutParams params;
  params.maxWidth = 42;
  // With maxWidth 42, three 14-wide characters fit per line, so the six characters make two
  // 21-high lines with the 6-point spacing between them.
  EXPECT_EQ(kit::TextMeasurer::current().measure(text, params).height, 21 + 6 + 21);
}

}  // namespace
}  // namespace mirthly
