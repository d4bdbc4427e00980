// Ctrl + V into the app's own text inputs: a paste is offered to each input's rule exactly as
// typed text is. The comment bar cuts an insertion at 200 units and puts the caret after what
// went in; the posting text takes it whole, its count turning red and negative; the phone field
// takes it unchanged; a pasted line break is text and sends nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesktopWindowFixture.h"
#include "account/RegisterViewController.h"
#include "detail/CommentInputBar.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/Strings.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "post/BottomView.h"
#include "post/PostViewController.h"

namespace mirthly::shell {
namespace {

// Records every content the comment bar hands its delegate and ignores the other callbacks; one
// instance serves all cases, so a comment sent in any case also fails the emptiness check of every
// later case.
class SentComments : public CommentInputBarDelegate {
 public:
  std::vector<std::string> sent;
  void commentWithContent(const std::string& content) override { sent.push_back(content); }
  void didShare() override {}
  void defaultComment() override {}
  void scrollToFirstCell() override {}
};

using TextPasteTest = DesktopWindowFixture;

enum class Input { CommentBar, PostingText, PhoneField };

TEST_F(TextPasteTest, APasteMeetsEachInputsRuleForTypedText) {
  struct Case {
    const char* name;
    Input input;
    std::string before;
    size_t caret;  // UTF-16 units
    std::string clipboard;
    std::string after;
    size_t caretAfter;
  };
  const std::string a195(195, 'a');
  const std::string a100(100, 'a');
  // Worked numbers: the comment bar already holds 195 units, so only 5 of the 10 pasted fit,
  // "01234" goes in at caret 100 and the caret ends at 105; the posting text grows from 195 to 205
  // units; the phone field's "13" plus 13 pasted units leaves the caret at 15.
  const Case cases[] = {
      {"comment bar: the head that fits, at the caret", Input::CommentBar,
       a100 + std::string(95, 'b'), 100, "0123456789", a100 + "01234" + std::string(95, 'b'), 105},
      {"comment bar: a line break is text", Input::CommentBar, "abc", 3, "\n", "abc\n", 4},
      {"posting text: taken whole past the limit", Input::PostingText, a195, 195, "0123456789",
       a195 + "0123456789", 205},
      {"posting text: a line break is text", Input::PostingText, "abc", 1, "\n", "a\nbc", 2},
      {"phone field: unchanged", Input::PhoneField, "13", 2, "8 0013-8000 x", "138 0013-8000 x",
       15},
  };
  auto comments = std::make_shared<SentComments>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Toasts live in a shared history, so clearing it here keeps an earlier case's toast from
    // failing this case's check.
    kit::Toast::clearHistory();
    std::shared_ptr<PostViewController> post;
    std::shared_ptr<CommentInputBar> bar;
    std::shared_ptr<kit::View> input;
    if (c.input == Input::CommentBar) {
      bar = CommentInputBar::create({0, 543, 375, 60});
      bar->setDelegate(comments);
      first->view()->addSubview(bar);
      input = bar->textView();
    } else if (c.input == Input::PostingText) {
      post = PostViewController::create();
      nav->pushViewController(post, false);
      input = post->view()->findDescendant<kit::TextView>();
    } else {
      nav->pushViewController(RegisterViewController::create(), false);
      // The registration screen's phone field is picked out by its placeholder among the screen's
      // text fields.
      input = nav->topViewController()->view()->findDescendant<kit::TextField>(
          [](const kit::TextField& f) { return f.placeholder() == "输入手机号码"; });
    }
    ASSERT_TRUE(input);
    // Layout runs first so that centerOf reads the input's laid-out frame and the click lands on
    // it.
    window->layoutPass();
    click(kit::testing::TouchDriver::centerOf(*input));
    // The click must make the input first responder, or the Ctrl + V below would not reach it.
    ASSERT_TRUE(input->isFirstResponder());
    // Text and caret are set after focusing, through whichever of the two control types the input
    // turns out to be.
    if (auto view = std::dynamic_pointer_cast<kit::TextView>(input)) {
      view->setText(c.before);
      view->setSelectedRange({c.caret, 0});
    } else {
      auto field = std::dynamic_pointer_cast<kit::TextField>(input);
      field->setText(c.before);
      field->setSelectedRange({c.caret, 0});
    }

    SDL_SetClipboardText(c.clipboard.c_str());
    key(SDLK_v, KMOD_CTRL);
    if (auto view = std::dynamic_pointer_cast<kit::TextView>(input)) {
      EXPECT_EQ(view->text(), c.after);
      EXPECT_EQ(view->selectedRange().location, c.caretAfter);
    } else {
      auto field = std::dynamic_pointer_cast<kit::TextField>(input);
      EXPECT_EQ(field->text(), c.after);
      EXPECT_EQ(field->selectedRange().location, c.caretAfter);
    }
    // Nothing was sent or refused aloud, and the keyboard is still up.
    EXPECT_TRUE(comments->sent.empty());
    EXPECT_TRUE(kit::Toast::history().empty());
    EXPECT_TRUE(input->isFirstResponder());
    if (post) {
      const auto tips = post->bottom()->tips();
      // The counter shows 200 minus the UTF-16 length: 205 units give -5 in red, while "a\nbc"
      // gives 196 in grey.
      const int remaining = 200 - static_cast<int>(kit::utf16Length(c.after));
      EXPECT_EQ(tips->text(), std::to_string(remaining));
      EXPECT_EQ(tips->textColor(), remaining < 0 ? kit::Color::fromRGB(254, 93, 98)
                                                 : kit::Color::fromRGB(119, 119, 119));
    }
    // Each case undoes its setup: ending editing, removing the bar and popping the pushed screen
    // return the fixture to its start for the next case.
    window->endEditing(true);
    if (bar) bar->removeFromSuperview();
    if (c.input != Input::CommentBar) nav->popViewControllerAnimated(false);
  }
}

}  // namespace
}  // namespace mirthly::shell
