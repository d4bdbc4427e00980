#include "kit/ui/TextMeasurer.h"

#include <gtest/gtest.h>

#include "kit/ui/Label.h"

namespace kit {
namespace {

TEST(FixedTextMetricsTest, WrapsAtBlanksAndBetweenWideCharacters) {
  auto fixed = TextMeasurer::fixed();
  Font f = Font::systemFont(10);
  struct Case {
    const char* text;
    double maxWidth;
    Size expected;
  };
  const Case cases[] = {
      {"", 100, {0, 0}},          {"abcd", 100, {20, 15}},
      {"你好世界", 25, {20, 30}},  // two wide characters per line
      {"ab cd", 15, {10, 30}},     // breaks at the blank, which hangs
      {"abcdefgh", 15, {15, 45}},  // a word wider than the line breaks inside
      {"a\nb", 100, {5, 30}},     {"中文 and English", 1000, {80, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixed->measure(c.text, f, {c.maxWidth, 0}), c.expected);
  }
}

TEST(FixedTextMetricsTest, LineSpacingFontsAndLimits) {
  auto fixed = TextMeasurer::fixed();
  AttributedString text("你好你好");
  text.addFont(Font::systemFont(20), {2, 2});
  ParagraphStyle style;
  style.lineSpacing = 5;
  text.addParagraphStyle(style, {0, text.length()});
  TextLayoutParams params;
  params.defaultFont = Font::systemFont(10);
  params.maxWidth = 30;
  // "你好" at 10, then "你" and "好" at 20 on a line each: 15 + 5 + 30 + 5 + 30.
  EXPECT_EQ(fixed->measure(text, params), (Size{20, 85}));
  params.numberOfLines = 1;
  EXPECT_EQ(fixed->measure(text, params), (Size{20, 15}));
  params.numberOfLines = 0;
  params.maxHeight = 60;  // the third line does not fit
  EXPECT_EQ(fixed->measure(text, params), (Size{20, 50}));
}

TEST(PangoTextMetricsTest, CjkLineHeightsSpacingAndWrapping) {
  auto pango = TextMeasurer::pango();
  Font f = Font::systemFont(16);
  EXPECT_EQ(pango->measure("", f, {100, 0}), (Size{0, 0}));
  Size one = pango->measure("你好", f, {1000, 0});
  EXPECT_NEAR(one.height, 24, 0.01);  // Noto Sans CJK at 16 px
  EXPECT_NEAR(one.width, 32, 0.5);    // ideographs are one em wide
  Size wrapped = pango->measure("你好你好你好", f, {40, 0});
  EXPECT_NEAR(wrapped.height, 72, 0.01);
  EXPECT_LE(wrapped.width, 40);

  // Spacing goes between lines only: two lines + 10.
  AttributedString twoLines("你好\n世界");
  ParagraphStyle style;
  style.lineSpacing = 10;
  twoLines.addParagraphStyle(style, {0, twoLines.length()});
  TextLayoutParams params;
  params.defaultFont = f;
  EXPECT_NEAR(pango->measure(twoLines, params).height, 58, 0.01);
  // Bold is wider than regular for Latin text.
  EXPECT_GT(pango->measure("Mirthly", Font::boldSystemFont(16), {0, 0}).width,
            pango->measure("Mirthly", f, {0, 0}).width);
}

TEST(LabelTest, SizeThatFitsFollowsLinesAndReusesItsLayout) {
  ScopedFixedTextMetrics metrics;
  auto label = Label::create({0, 0, 40, 100});
  label->setFont(Font::systemFont(10));
  label->setText("你好你好你好");
  EXPECT_EQ(label->sizeThatFits({40, 0}), (Size{60, 15}));  // one line: width is not limited
  label->setNumberOfLines(0);
  EXPECT_EQ(label->sizeThatFits({40, 0}), (Size{40, 30}));
  auto layout = label->layoutFor(40, 100, 0);
  EXPECT_EQ(label->layoutFor(40, 100, 0), layout);  // unchanged: cached
  label->setText("你好");
  EXPECT_NE(label->layoutFor(40, 100, 0), layout);
  // Drawn text is centred vertically in the bounds.
  EXPECT_EQ(label->textRectForBounds(label->bounds(), 0), (Rect{0, 42.5, 20, 15}));
  label->setAttributedText(AttributedString("abc"));
  EXPECT_EQ(label->text(), "abc");
  label->setText("");
  EXPECT_EQ(label->sizeThatFits({40, 0}), (Size{0, 0}));
}

}  // namespace
}  // namespace kit
