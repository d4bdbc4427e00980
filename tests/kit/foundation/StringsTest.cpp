#include "kit/foundation/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kit {
namespace {

// "a", U+1F600 (two UTF-16 units), "b".
const std::string kEmojiText =
    "a\xF0\x9F\x98\x80"
    "b";
const std::string kEmoji = "\xF0\x9F\x98\x80";

TEST(StringsTest, Utf16LengthCountsSurrogatePairsAsTwo) {
  EXPECT_EQ(utf16Length(kEmojiText), 4u);
  EXPECT_EQ(utf16Length("你好"), 2u);
  EXPECT_EQ(utf16Length("e\xCC\x81"), 2u);
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("\xFF"), 1u);  // an invalid byte counts as one replacement character
}

TEST(StringsTest, Utf16CutsNeverSplitAPairOrACluster) {
  struct Row {
    size_t units;
    std::string prefix;
    std::string from;
  };
  const Row rows[] = {
      {0, "", kEmojiText},    {1, "a", kEmoji + "b"},
      {2, "a", "b"},  // inside the pair: the prefix leaves it out, the rest starts after it
      {3, "a" + kEmoji, "b"}, {4, kEmojiText, ""},
      {100, kEmojiText, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(utf16Prefix(kEmojiText, row.units), row.prefix) << row.units;
    EXPECT_EQ(utf16SubstringFrom(kEmojiText, row.units), row.from) << row.units;
  }
  EXPECT_EQ(utf16Prefix("你好世界", 3), "你好世");
  // A cluster is never cut either: the thumb keeps its skin tone, the e its accent.
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // 4 units
  const std::string accented = "e\xCC\x81";                      // 2 units
  const std::string text = "a" + thumb + accented + "z";
  EXPECT_EQ(utf16Prefix(text, 3), "a");
  EXPECT_EQ(utf16Prefix(text, 5), "a" + thumb);
  EXPECT_EQ(utf16Prefix(text, 6), "a" + thumb);
  EXPECT_EQ(utf16SubstringFrom(text, 3), accented + "z");
  EXPECT_EQ(utf16SubstringFrom(text, 5), accented + "z");
  EXPECT_EQ(utf16SubstringFrom(text, 6), "z");
}

TEST(StringsTest, GraphemeClustersKeepCombinedSequencesWhole) {
  const std::string accented = "e\xCC\x81";                      // e + combining acute
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up + skin tone
  const std::string flag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";   // regional indicators C N
  const std::string family =                                     // man ZWJ woman ZWJ girl
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::vector<std::string> expected = {accented, thumb, flag, family, "x", "好"};
  EXPECT_EQ(graphemeClusters(accented + thumb + flag + family + "x好"), expected);
  EXPECT_TRUE(graphemeClusters("").empty());
  // Two flags in a row are two clusters, not one of four indicators.
  EXPECT_EQ(graphemeClusters(flag + flag).size(), 2u);
}

TEST(StringsTest, DecimalDigitsAreUnicodeCategoryNd) {
  EXPECT_TRUE(isAllDecimalDigits("13800138000"));
  EXPECT_TRUE(isAllDecimalDigits("\xD9\xA1\xD9\xA2\xD9\xA3"));  // Arabic-Indic 1 2 3
  EXPECT_TRUE(isAllDecimalDigits("\xEF\xBC\x91\xEF\xBC\x92"));  // full-width 1 2
  EXPECT_FALSE(isAllDecimalDigits("12a"));
  EXPECT_FALSE(isAllDecimalDigits(""));
  EXPECT_FALSE(isAllDecimalDigits("\xC2\xBD"));  // ½ is a number, not a decimal digit
  EXPECT_FALSE(isAllDecimalDigits("一二"));
  EXPECT_FALSE(isDecimalDigit(0x110000));
}

TEST(StringsTest, DigitsOfEveryScriptBecomeAsciiAndNothingElseChanges) {
  struct Case {
    const char* text;
    const char* ascii;
  };
  const Case cases[] = {
      {"13800138000", "13800138000"},
      {"\xEF\xBC\x91\xEF\xBC\x93\xEF\xBC\x98\xEF\xBC\x90\xEF\xBC\x99", "13809"},  // full-width
      {"\xD9\xA0\xD9\xA1\xD9\xA9", "019"},         // Arabic-Indic 0 1 9
      {"\xE0\xA5\xA6\xE0\xA5\xAF", "09"},          // Devanagari 0 9
      {"\xF0\x9D\x9F\x8E\xF0\x9D\x9F\x97", "09"},  // mathematical bold 0 9
      {"\xF0\x9D\x9F\x98\xF0\x9D\x9F\xBF", "09"},  // double-struck 0, monospace 9
      {"1\xEF\xBC\x92"
       "a\xC2\xBD\xE4\xB8\x80 ",
       "12a\xC2\xBD\xE4\xB8\x80 "},  // ½ and 一 stay
      {"", ""},
      {"\xFF"
       "1",
       "\xFF"
       "1"},  // a broken byte is kept, not dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toAsciiDigits(c.text), c.ascii) << c.text;
  }
  EXPECT_EQ(decimalDigitValue(U'7'), 7);
  EXPECT_EQ(decimalDigitValue(0xFF17), 7);
  EXPECT_EQ(decimalDigitValue(U'a'), -1);
  EXPECT_EQ(decimalDigitValue(0x110000), -1);
}

TEST(StringsTest, PercentDecodingFailsOnBadEscapes) {
  EXPECT_EQ(percentDecode("%E4%BD%A0"), "你");
  EXPECT_EQ(percentDecode("a%20b+c"), "a b+c");
  EXPECT_EQ(percentDecode("%2f%2F"), "//");
  EXPECT_EQ(percentDecode(""), "");
  for (const char* bad : {"%G1", "%4", "%", "abc%", "%%41", "%FF", "%E4%BD"}) {
    EXPECT_EQ(percentDecode(bad), std::nullopt) << bad;
  }
  const std::string text = "a b/你?&=~";
  EXPECT_EQ(percentEncode(text), "a%20b%2F%E4%BD%A0%3F%26%3D~");
  EXPECT_EQ(percentDecode(percentEncode(text)), text);
}

TEST(StringsTest, SplitJoinReplaceAndTrim) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(split("a,,b", ","), (Pieces{"a", "", "b"}));
  EXPECT_EQ(split("", ","), (Pieces{""}));
  EXPECT_EQ(split("a|b|", "|"), (Pieces{"a", "b", ""}));
  EXPECT_EQ(split("2024-03-05-01", "-"), (Pieces{"2024", "03", "05", "01"}));
  EXPECT_EQ(split("a::b", "::"), (Pieces{"a", "b"}));
  EXPECT_EQ(split("abc", ""), (Pieces{"abc"}));
  EXPECT_EQ(join({"1:2", "3:4"}, ","), "1:2,3:4");
  EXPECT_EQ(replaceAll("aXbXX", "X", "yy"), "ayybyyyy");
  EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replaceAll("abc", "", "z"), "abc");
  EXPECT_EQ(trim(" \t\n x y \r\n"), "x y");
  EXPECT_EQ(trim("   "), "");
  EXPECT_TRUE(hasPrefix("http://a", "http"));
  EXPECT_FALSE(hasPrefix("ht", "http"));
  EXPECT_TRUE(hasSuffix("a.gif", ".gif"));
  EXPECT_FALSE(hasSuffix("gif", ".gif"));
}

// Text put into a page reads as the same text, never as markup: in an element and in an
// attribute value quoted either way.
TEST(StringsTest, EscapedHtmlIsTheSameTextInAnElementOrAQuotedAttribute) {
  EXPECT_EQ(escapeHtml("<b>\"Tom\" & 'Jerry'</b>"),
            "&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;");
  // Each character alone, references already written are written again, the rest unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"&", "&amp;"}, {"<", "&lt;"},          {">", "&gt;"}, {"\"", "&quot;"},
      {"'", "&#39;"}, {"&amp;", "&amp;amp;"}, {"", ""},      {"笑话 😀 a=b", "笑话 😀 a=b"}};
  for (const auto& [text, escaped] : cases) EXPECT_EQ(escapeHtml(text), escaped) << text;
  EXPECT_EQ(escapeHtml(std::string_view("a\0<", 3)), std::string("a\0&lt;", 6));
}

TEST(StringsTest, RegexReplaceAll) {
  EXPECT_EQ(regexReplaceAll("<p>Hi <b>you</b></p>/nthere|x", "<[^>]*>|/n", ""), "Hi youthere|x");
  EXPECT_EQ(regexReplaceAll("a1b22", "([0-9]+)", "<$1>"), "a<1>b<22>");
  EXPECT_EQ(regexReplaceAll("keep (me", "(", ""), "keep (me");  // invalid pattern
}

TEST(StringsTest, Utf32ConversionReplacesInvalidInput) {
  EXPECT_EQ(toUtf32("a你" + kEmoji), (std::u32string{U'a', U'你', U'\U0001F600'}));
  EXPECT_EQ(toUtf32("a\xFF"
                    "b"),
            (std::u32string{U'a', 0xFFFD, U'b'}));
  EXPECT_EQ(toUtf8(std::u32string{U'a', 0xD800, 0x110000}), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(toUtf8(toUtf32("你好" + kEmoji)), "你好" + kEmoji);
}

}  // namespace
}  // namespace kit
