/*
 * Tests text input through a key 375 by 667 window made in SetUp, checking four things. A text
 * field's delegate sees each edit as a UTF-16 range before it lands and can refuse it. Keyboard
 * notifications follow the first responder. A text view reports marked text and commits it. A text
 * view's caret ends after the last character and inside its bounds. Typing only reaches a field
 * once it is first responder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Strings.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// One offered edit as the delegate saw it; the defaulted equality lets a whole list of them be
// compared in one EXPECT_EQ.
struct Edit {
  size_t location, length;
  std::string replacement;
  friend bool operator==(const Edit&, const Edit&) = default;
};

class FieldDelegate : public TextFieldDelegate {
 public:
  std::vector<Edit> edits;
  std::vector<std::string> calls;
  size_t maxLength = 100;  // UTF-16 units, like a phone-number field's limit
  // Records every offer, refused ones included, then allows it only if the length after the edit
  // stays within maxLength. Example: with "ab" (2 units) and the emoji offered at an empty range,
  // 2 - 0 + 2 = 4, over a limit of 3.
  bool shouldChangeCharactersInRange(TextField& field, Range range,
                                     const std::string& text) override {
    edits.push_back({range.location, range.length, text});
    return utf16Length(field.text()) - range.length + utf16Length(text) <= maxLength;
  }
  void textFieldDidBeginEditing(TextField&) override { calls.push_back("begin"); }
  void textFieldDidEndEditing(TextField&) override { calls.push_back("end"); }
  // Resigning here is what ends editing, so "end" is logged after "return".
  bool textFieldShouldReturn(TextField& field) override {
    calls.push_back("return");
    field.resignFirstResponder();
    return false;
  }
};

class TextInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
  }
  testing::TestHome home;
  std::shared_ptr<Window> window;
};

TEST_F(TextInputTest, EditsReachTheDelegateWithUtf16RangesAndEmojiStayWhole) {
  auto field = TextField::create({10, 100, 200, 30});
  auto delegate = std::make_shared<FieldDelegate>();
  field->setDelegate(delegate);
  window->addSubview(field);
  field->insertText("x");  // not editing yet: ignored
  EXPECT_TRUE(delegate->edits.empty());

  // A tap inside the field's frame (10..210, 100..130) makes it first responder and logs "begin".
  window->sendTouch(TouchPhase::Began, {20, 110});
  window->sendTouch(TouchPhase::Ended, {20, 110});
  ASSERT_TRUE(field->isFirstResponder());
  field->insertText("ab");
  field->insertText("😀");
  field->insertText("c");
  EXPECT_EQ(field->text(), "ab😀c");
  field->deleteBackward();
  field->deleteBackward();  // the emoji is two units, removed as one
  EXPECT_EQ(field->text(), "ab");
  // The emoji takes two UTF-16 units, so "c" goes in at 4 and its deletion is {4,1}; the emoji's
  // deletion then covers {2,2}.
  EXPECT_EQ(delegate->edits,
            (std::vector<Edit>{{0, 0, "ab"}, {2, 0, "😀"}, {4, 0, "c"}, {4, 1, ""}, {2, 2, ""}}));
  delegate->maxLength = 3;
  field->insertText("😀");  // would make 4 units: refused
  EXPECT_EQ(field->text(), "ab");
  field->pressReturn();
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "return", "end"}));
  // A programmatic change asks nobody.
  size_t before = delegate->edits.size();
  field->setText("13800000000");
  EXPECT_EQ(delegate->edits.size(), before);
}

TEST_F(TextInputTest, KeyboardNotificationsFollowTheFirstResponder) {
  std::vector<std::string> seen;
  std::vector<Rect> frames;
  auto& center = NotificationCenter::defaultCenter();
  auto show = center.addObserver(KeyboardWillShowNotification, [&](const Notification& n) {
    seen.push_back("show");
    frames.push_back(keyboardFrameEnd(n.userInfo));
  });
  auto hide = center.addObserver(KeyboardWillHideNotification, [&](const Notification& n) {
    seen.push_back("hide");
    frames.push_back(keyboardFrameEnd(n.userInfo));
    EXPECT_GT(keyboardAnimationDuration(n.userInfo), 0);
  });
  auto a = TextField::create({0, 0, 100, 30});
  auto b = TextField::create({0, 40, 100, 30});
  window->addSubview(a);
  window->addSubview(b);
  // Handing first responder from a to b posts neither a hide nor a second show, which the seen
  // list below checks.
  EXPECT_TRUE(a->becomeFirstResponder());
  EXPECT_TRUE(b->becomeFirstResponder());  // hand-over: the keyboard stays up
  EXPECT_TRUE(window->isKeyboardVisible());
  window->endEditing(true);
  EXPECT_FALSE(b->isFirstResponder());
  EXPECT_EQ(seen, (std::vector<std::string>{"show", "hide"}));
  // On show the end frame is a 216-point band flush with the bottom of the 667-point window; on
  // hide it starts just below the window.
  EXPECT_EQ(frames[0], (Rect{0, 667 - 216, 375, 216}));
  EXPECT_EQ(frames[1], (Rect{0, 667, 375, 216}));
  // A field outside any window cannot become first responder.
  EXPECT_FALSE(TextField::create()->becomeFirstResponder());
}

class ViewDelegate : public TextViewDelegate {
 public:
  std::vector<std::string> calls;
  // Logs every offered change as "change location,length text"; a lone newline resigns the view
  // and is refused, so Return ends editing without entering a line break.
  bool shouldChangeTextInRange(TextView& view, Range range, const std::string& text) override {
    calls.push_back("change " + std::to_string(range.location) + "," +
                    std::to_string(range.length) + " " + text);
    if (text == "\n") {
      view.resignFirstResponder();
      return false;
    }
    return true;
  }
  // Logs whether marked text is still in place after the change, which tells composing from
  // committed states apart.
  void textViewDidChange(TextView& view) override {
    calls.push_back(std::string("did ") + (view.markedTextRange() ? "marked" : "plain"));
  }
};

TEST_F(TextInputTest, TextViewReportsMemberEditsAndMarkedText) {
  auto tv = TextView::create({0, 0, 300, 100});
  auto delegate = std::make_shared<ViewDelegate>();
  tv->setDelegate(delegate);
  window->addSubview(tv);
  tv->setText("hi");
  EXPECT_TRUE(delegate->calls.empty());  // programmatic: no didChange
  ASSERT_TRUE(tv->becomeFirstResponder());
  // After "hi" the composition starts at 2: "n" is offered as {2,0}, then "ni" replaces the marked
  // "n" as {2,1}.
  tv->setMarkedText("n");
  tv->setMarkedText("ni");
  EXPECT_EQ(tv->markedTextRange(), (Range{2, 2}));
  // The commit reports a change ("did plain") without asking; the typed character is then asked at
  // {4,0}, after the committed "ni".
  tv->insertText("你");  // commits the composition, then types
  EXPECT_EQ(tv->text(), "hini你");
  EXPECT_FALSE(tv->markedTextRange());
  tv->pressReturn();
  // The newline was offered at 5, after the one-unit "你", and refused, so the text is unchanged.
  EXPECT_EQ(tv->text(), "hini你");
  EXPECT_FALSE(tv->isFirstResponder());
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"change 2,0 n", "did marked", "change 2,1 ni", "did marked",
                                      "did plain", "change 4,0 你", "did plain", "change 5,0 \n"}));
}

// The caret while editing: after the last character of the last line, and inside the view after
// every change, a text set from outside included (a delegate putting in the part of a paste that
// fits does it so).
TEST_F(TextInputTest, TheTextViewCaretStandsAfterTheLastCharacterAndStaysInView) {
  ScopedFixedTextMetrics fixed;  // letters 5 points wide at 10 points: 20 to a 100-point line
  struct Case {
    const char* name;
    std::string text;
    bool typed;     // typed, else set from outside
    double caretX;  // the inset 5 and the last line's letters: where the caret is centred
  };
  // With 20 letters to a line, 45 letters wrap as 20, 20 and 5, so the caret is at 5 + 5*5 = 30.
  // "abc " plus 18 letters does not fit one line, so the 18-letter word moves whole to the next
  // line and the caret lands at 5 + 90 = 95.
  const Case cases[] = {
      {"one long word broken inside, typed", std::string(45, 'a'), true, 5 + 5 * 5},
      {"one long word broken inside, set", std::string(45, 'a'), false, 5 + 5 * 5},
      {"a word that wrapped whole", "abc " + std::string(18, 'b'), true, 5 + 18 * 5},
      {"short", "abc", false, 5 + 3 * 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view is 110 wide, which leaves the 100-point line between the 5-point insets.
    auto tv = TextView::create({0, 0, 110, 40});
    tv->setFont(Font::systemFont(10));
    window->addSubview(tv);
    ASSERT_TRUE(tv->becomeFirstResponder());
    if (c.typed) {
      tv->insertText(c.text);
    } else {
      tv->setText(c.text);
    }
    EXPECT_DOUBLE_EQ(tv->caretRect().midX(), c.caretX);
    const Rect caret = tv->caretRect();
    // Checked against bounds rather than the frame, so a view that scrolled its content to follow
    // the caret passes; the tolerance absorbs rounding.
    EXPECT_GE(caret.minY(), tv->bounds().minY() - 1e-6);
    EXPECT_LE(caret.maxY(), tv->bounds().maxY() + 1e-6);
    // Each case makes its own view and takes it out of the window afterwards, so the next case
    // starts from a new text view.
    tv->removeFromSuperview();
  }
}

}  // namespace
}  // namespace kit
