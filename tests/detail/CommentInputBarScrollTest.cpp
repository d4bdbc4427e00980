// The comment bar's text view while a member types more than its two lines hold: it scrolls so
// the caret stays in view, and a finger scrolls back to the start.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "detail/CommentInputBar.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

TEST(CommentInputBarScrollTest, TypingPastTheSecondLineKeepsTheCaretInView) {
  for (const bool pango : {false, true}) {
    SCOPED_TRACE(pango ? "pango" : "fixed metrics");
    kit::testing::TestHome home;
    std::unique_ptr<kit::ScopedFixedTextMetrics> fixed;
    if (!pango) fixed = std::make_unique<kit::ScopedFixedTextMetrics>();
    kit::Screen::main().reset();
    auto window = kit::Window::create(kit::Screen::main().bounds());
    window->makeKeyAndVisible();
    auto bar = CommentInputBar::create({0, 603, 375, 60});
    window->addSubview(bar);
    window->layoutPass();
    kit::testing::TouchDriver finger(*window);
    auto text = bar->textView();
    finger.tap(*text);
    ASSERT_TRUE(text->isFirstResponder());

    auto caretShown = [&] {
      const kit::Rect caret = text->caretRect();
      const kit::Rect shown = text->bounds();
      return caret.minY() >= shown.minY() - 1e-6 && caret.maxY() <= shown.maxY() + 1e-6;
    };
    // Two lines fit: nothing scrolls.
    ASSERT_TRUE(finger.typeText("一行字"));
    EXPECT_EQ(text->contentOffset().y, 0);
    EXPECT_TRUE(caretShown());
    // Line after line: the content grows past the view and follows the caret down.
    const std::string line = "这是一条很长很长的评论，";
    double lastOffset = 0;
    for (int i = 0; i < 6; ++i) {
      ASSERT_TRUE(finger.typeText(line));
      EXPECT_TRUE(caretShown()) << "after " << i + 1 << " lines";
      EXPECT_GE(text->contentOffset().y, lastOffset);
      lastOffset = text->contentOffset().y;
    }
    EXPECT_GT(text->contentSize().height, text->bounds().height() * 2);
    EXPECT_GT(lastOffset, 0);
    EXPECT_NEAR(text->contentOffset().y, text->contentSize().height - text->bounds().height(),
                1e-6);
    if (!pango) {
      // 75 characters 14 points wide, 16 to a 235-point line: the caret stands after the 11 of
      // the last line, not at its right edge.
      EXPECT_NEAR(text->caretRect().midX(), 5 + 11 * 14, 1e-6);
    }

    // A finger drags it back to the first line, and the next letter brings the caret back.
    finger.drag(text->convertPointTo({text->bounds().midX(), text->bounds().midY()}, window.get()),
                {0, 300});
    finger.wait(1);
    EXPECT_EQ(text->contentOffset().y, 0);
    EXPECT_FALSE(caretShown());
    ASSERT_TRUE(finger.typeText("！"));
    EXPECT_TRUE(caretShown());

    // Cleared from outside after a comment went: back to the top, nothing left to scroll.
    text->setText("");
    EXPECT_EQ(text->contentOffset().y, 0);
    EXPECT_LE(text->contentSize().height, text->bounds().height());
  }
}

}  // namespace
}  // namespace mirthly
