// A text laid out paragraph by paragraph stands where one layout of the whole text puts it:
// every caret position and the point-to-index answers agree, also after edits that kept the
// layouts of the paragraphs around them.

#include "kit/ui/ParagraphLayouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/foundation/Strings.h"

namespace kit {
namespace {

void expectSameAsOneLayout(const ParagraphLayouts& paragraphs, const std::string& text,
                           const TextLayoutParams& params) {
  const auto whole = TextMeasurer::current().layout(AttributedString(text), params);
  EXPECT_NEAR(paragraphs.height(), whole->size().height, 0.5);
  for (size_t i = 0; i <= utf16Length(text); ++i) {
    const Rect a = paragraphs.caretRect(i);
    const Rect b = whole->caretRect(i);
    ASSERT_NEAR(a.x(), b.x(), 0.5) << "at " << i;
    ASSERT_NEAR(a.y(), b.y(), 0.5) << "at " << i;
    // The middle of its line finds the same boundary.
    const Point middle{a.x(), a.y() + a.height() / 2};
    ASSERT_EQ(paragraphs.indexAt(middle), whole->indexAt(middle)) << "at " << i;
  }
  EXPECT_EQ(paragraphs.indexAt({0, -50}), whole->indexAt({0, -50}));
  EXPECT_EQ(paragraphs.indexAt({1000, 1e6}), whole->indexAt({1000, 1e6}));
}

TEST(ParagraphLayoutsTest, ParagraphsStandWhereOneLayoutOfTheWholeTextPutsThem) {
  for (const bool pango : {false, true}) {
    SCOPED_TRACE(pango ? "pango" : "fixed metrics");
    std::unique_ptr<ScopedFixedTextMetrics> fixed;
    if (!pango) fixed = std::make_unique<ScopedFixedTextMetrics>();
    TextLayoutParams params;
    params.defaultFont = Font::systemFont(14);
    params.maxWidth = 120;
    ParagraphLayouts paragraphs;
    std::string text = "第一段，比一行长的一段话。\n\nshort\n😀 last one wraps around here\n";
    paragraphs.update(text, params);
    expectSameAsOneLayout(paragraphs, text, params);
    // Edits in the middle, at the start, a new line break and a joined paragraph.
    for (const auto& edit : {std::pair<size_t, std::string>{16, "x"}, {0, "y"}, {20, "\n"}}) {
      text.insert(utf8OffsetOfUtf16Index(text, edit.first), edit.second);
      paragraphs.update(text, params);
      expectSameAsOneLayout(paragraphs, text, params);
    }
    text.erase(text.find('\n'), 1);
    paragraphs.update(text, params);
    expectSameAsOneLayout(paragraphs, text, params);
  }
}

}  // namespace
}  // namespace kit
