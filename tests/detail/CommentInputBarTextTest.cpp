// What the comment bar's text view keeps of typed and pasted text at its 200-unit limit: the
// head that fits goes in at the caret with the caret after it, a last character may pass the
// limit by part of itself and stays, and the return key sends while a pasted line break is text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "detail/CommentInputBar.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/Strings.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

class SentComments : public CommentInputBarDelegate {
 public:
  std::vector<std::string> sent;
  void commentWithContent(const std::string& content) override { sent.push_back(content); }
  void didShare() override {}
  void defaultComment() override {}
  void scrollToFirstCell() override {}
};

TEST(CommentInputBarTextTest, APasteAtTheLimitPutsInTheHeadThatFitsAtTheCaret) {
  struct Case {
    const char* name;
    std::string before;
    size_t caret;
    std::string pasted;
    std::string after;
    size_t caretAfter;
  };
  const std::string a100(100, 'a'), a199(199, 'a');
  const Case cases[] = {
      {"the head that fits, at the caret", a100 + std::string(95, 'b'), 100, "0123456789",
       a100 + "01234" + std::string(95, 'b'), 105},
      {"an emoji at 199 goes in whole", a199, 199, "😀😀", a199 + "😀", 201},
      {"a line break is text", "abc", 3, "\n", "abc\n", 4},
      {"full: nothing goes in", std::string(200, 'a'), 50, "x", std::string(200, 'a'), 50},
  };
  kit::testing::TestHome home;
  kit::Screen::main().reset();
  auto window = kit::Window::create(kit::Screen::main().bounds());
  window->makeKeyAndVisible();
  auto bar = CommentInputBar::create({0, 603, 375, 60});
  auto comments = std::make_shared<SentComments>();
  bar->setDelegate(comments);
  window->addSubview(bar);
  window->layoutPass();
  kit::testing::TouchDriver finger(*window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Toast::clearHistory();
    auto text = bar->textView();
    ASSERT_TRUE(text->becomeFirstResponder());
    text->setText(c.before);
    text->setSelectedRange({c.caret, 0});
    kit::Pasteboard::general().setString(c.pasted);
    text->paste();
    EXPECT_EQ(text->text(), c.after);
    EXPECT_EQ(text->selectedRange().location, c.caretAfter);
    EXPECT_TRUE(comments->sent.empty());
    EXPECT_TRUE(kit::Toast::history().empty());
    EXPECT_TRUE(text->isFirstResponder());
    window->endEditing(true);
  }
  // The return key sends the text as it was, and the keyboard goes.
  ASSERT_TRUE(bar->textView()->becomeFirstResponder());
  ASSERT_TRUE(finger.pressReturn());
  EXPECT_EQ(comments->sent, (std::vector<std::string>{std::string(200, 'a')}));
  EXPECT_FALSE(bar->textView()->isFirstResponder());
}

}  // namespace
}  // namespace mirthly
