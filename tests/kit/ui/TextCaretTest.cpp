// The caret of text fields and text views with the real text measurer: a tap while editing puts
// it at the nearest character boundary, the caret keys move it, typing, deleting, compositions
// and paste act at it, and after a word broken across lines it stands at the last glyph's right
// edge.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Strings.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// The text view's text starts this far inside its bounds.
constexpr double kInsetX = 5;
constexpr double kInsetY = 8;

double widthOf(const std::string& text, const Font& font) {
  TextLayoutParams params;
  params.defaultFont = font;
  return TextMeasurer::current().measure(AttributedString(text), params).width;
}

std::shared_ptr<Window> shownWindow() {
  auto window = Window::create({0, 0, 375, 667});
  window->makeKeyAndVisible();
  return window;
}

class TextCaretTest : public ::testing::Test {
 protected:
  // A field or a text view at (10, 100), 245 points wide, in the system font of 14, editing.
  TextInput& makeInput(bool textView) {
    const Rect frame{10, 100, 245, 40};
    if (textView) {
      view = TextView::create(frame);
      view->setFont(Font::systemFont(14));
      window->addSubview(view);
    } else {
      field = TextField::create(frame);
      field->setFont(Font::systemFont(14));
      window->addSubview(field);
    }
    finger.tap({20, 110});
    return textView ? static_cast<TextInput&>(*view) : static_cast<TextInput&>(*field);
  }
  const std::string& text() const { return view ? view->text() : field->text(); }
  size_t caret() const {
    return view ? view->selectedRange().location : field->selectedRange().location;
  }
  void setText(const std::string& s) {
    if (view) {
      view->setText(s);
    } else {
      field->setText(s);
    }
  }
  void setCaret(size_t index) {
    if (view) {
      view->setSelectedRange({index, 0});
    } else {
      field->setSelectedRange({index, 0});
    }
  }
  // The window point of the boundary after `prefix` on the first line.
  Point boundaryAfter(const std::string& prefix) const {
    const Font font = Font::systemFont(14);
    if (view) return {10 + kInsetX + widthOf(prefix, font), 100 + kInsetY + font.lineHeight() / 2};
    return {10 + widthOf(prefix, font), 120};
  }

  testing::TestHome home;
  std::shared_ptr<Window> window = shownWindow();
  TouchDriver finger{*window};
  std::shared_ptr<TextView> view;
  std::shared_ptr<TextField> field;
};

// Typing "typed", two Backspaces, Left, "X", a tap between "t" and "y", then "Z".
TEST_F(TextCaretTest, ATapAndTheCaretKeysPlaceTheCaretAndTypingGoesThere) {
  for (const bool textView : {false, true}) {
    SCOPED_TRACE(textView ? "text view" : "text field");
    view.reset();
    field.reset();
    TextInput& input = makeInput(textView);
    ASSERT_TRUE(finger.typeText("typed"));
    input.deleteBackward();
    input.deleteBackward();
    input.moveCaret(CaretMove::Left);
    ASSERT_TRUE(finger.typeText("X"));
    EXPECT_EQ(text(), "tyXp");
    // A tap just right of the boundary, well inside the first half of the "y".
    const Point between = boundaryAfter("t");
    finger.tap({between.x + 1, between.y});
    EXPECT_EQ(caret(), 1u);
    ASSERT_TRUE(finger.typeText("Z"));
    EXPECT_EQ(text(), "tZyXp");
    // Taps before the text and past its end go to its ends.
    finger.tap({11, between.y});
    EXPECT_EQ(caret(), 0u);
    finger.tap({240, between.y});
    EXPECT_EQ(caret(), 5u);
    window->endEditing(true);
    (textView ? static_cast<View&>(*view) : static_cast<View&>(*field)).removeFromSuperview();
  }
}

// The tap that makes an input active puts the caret where it landed, not at the end.
TEST_F(TextCaretTest, TheTapThatStartsEditingPutsTheCaretWhereItLanded) {
  for (const bool textView : {false, true}) {
    SCOPED_TRACE(textView ? "text view" : "text field");
    view.reset();
    field.reset();
    makeInput(textView);
    window->endEditing(true);
    setText("typed");
    const Point between = boundaryAfter("ty");
    finger.tap({between.x + 1, between.y});
    ASSERT_TRUE(window->firstResponder());
    EXPECT_EQ(caret(), 2u);
    window->endEditing(true);
    (textView ? static_cast<View&>(*view) : static_cast<View&>(*field)).removeFromSuperview();
  }
}

TEST_F(TextCaretTest, TheCaretKeysStepOverWholeCharactersAndLines) {
  struct Case {
    const char* name;
    bool textView;
    std::string text;
    size_t from;
    CaretMove move;
    size_t to;
  };
  // "a😀b\ncd": the emoji is units 1 and 2, the line break 4.
  const std::string mixed = "a😀b\ncd";
  const Case cases[] = {
      {"left over an emoji", true, mixed, 3, CaretMove::Left, 1},
      {"right over an emoji", true, mixed, 1, CaretMove::Right, 3},
      {"left at the start", true, mixed, 0, CaretMove::Left, 0},
      {"right at the end", true, mixed, 7, CaretMove::Right, 7},
      {"right over a line break", true, mixed, 4, CaretMove::Right, 5},
      {"home on the second line", true, mixed, 6, CaretMove::LineStart, 5},
      {"end on the first line", true, mixed, 1, CaretMove::LineEnd, 4},
      {"end on the last line", true, mixed, 5, CaretMove::LineEnd, 7},
      {"up keeps the place on the line", true, "abc\nabc", 6, CaretMove::Up, 2},
      {"down keeps the place on the line", true, "abc\nabc", 1, CaretMove::Down, 5},
      {"up from the first line", true, "abc\nabc", 2, CaretMove::Up, 0},
      {"down from the last line", true, "abc\nabc", 5, CaretMove::Down, 7},
      {"field: left over an emoji", false, "a😀b", 3, CaretMove::Left, 1},
      {"field: home", false, "a😀b", 3, CaretMove::LineStart, 0},
      {"field: end", false, "a😀b", 1, CaretMove::LineEnd, 4},
      {"field: up stays", false, "a😀b", 1, CaretMove::Up, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.reset();
    field.reset();
    TextInput& input = makeInput(c.textView);
    setText(c.text);
    setCaret(c.from);
    input.moveCaret(c.move);
    EXPECT_EQ(caret(), c.to);
    window->endEditing(true);
    (c.textView ? static_cast<View&>(*view) : static_cast<View&>(*field)).removeFromSuperview();
  }
}

class RecordingFieldDelegate : public TextFieldDelegate {
 public:
  std::vector<std::string> edits;
  bool shouldChangeCharactersInRange(TextField&, Range range, const std::string& text) override {
    edits.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + " " +
                    text);
    return true;
  }
};

class RecordingViewDelegate : public TextViewDelegate {
 public:
  std::vector<std::string> edits;
  std::vector<bool> returnKey;
  bool shouldChangeTextInRange(TextView& view, Range range, const std::string& text) override {
    edits.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + " " +
                    text);
    returnKey.push_back(view.isReturnKeyChange());
    return true;
  }
};

// Every edit reaches the delegate with the caret's range, and the caret follows it.
TEST_F(TextCaretTest, EditsActAtTheCaret) {
  for (const bool textView : {false, true}) {
    SCOPED_TRACE(textView ? "text view" : "text field");
    view.reset();
    field.reset();
    TextInput& input = makeInput(textView);
    auto fieldDelegate = std::make_shared<RecordingFieldDelegate>();
    auto viewDelegate = std::make_shared<RecordingViewDelegate>();
    if (textView) {
      view->setDelegate(viewDelegate);
    } else {
      field->setDelegate(fieldDelegate);
    }
    setText("a😀bc");
    setCaret(3);  // after the emoji
    input.deleteBackward();
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(caret(), 1u);
    input.deleteForward();
    EXPECT_EQ(text(), "ac");
    input.insertText("xy");
    EXPECT_EQ(text(), "axyc");
    EXPECT_EQ(caret(), 3u);
    input.moveCaret(CaretMove::LineEnd);
    input.deleteForward();  // nothing after the caret
    input.moveCaret(CaretMove::LineStart);
    input.deleteBackward();  // nothing before it
    EXPECT_EQ(text(), "axyc");
    const std::vector<std::string> expected{"1,2 ", "1,1 ", "1,0 xy"};
    EXPECT_EQ(textView ? viewDelegate->edits : fieldDelegate->edits, expected);
    window->endEditing(true);
    (textView ? static_cast<View&>(*view) : static_cast<View&>(*field)).removeFromSuperview();
  }
}

TEST_F(TextCaretTest, ACompositionStartsAtTheCaret) {
  makeInput(true);
  view->setText("ac");
  view->setSelectedRange({1, 0});
  view->setMarkedText("b");
  view->setMarkedText("bb");
  EXPECT_EQ(view->text(), "abbc");
  EXPECT_EQ(view->markedTextRange(), (Range{1, 2}));
  // The caret keys and taps leave a composition alone.
  view->moveCaret(CaretMove::LineStart);
  EXPECT_EQ(view->selectedRange().location, 3u);
  view->unmarkText();
  view->insertText("!");
  EXPECT_EQ(view->text(), "abb!c");
}

TEST_F(TextCaretTest, PasteOffersThePasteboardsTextWholeAtTheCaret) {
  struct Case {
    const char* name;
    std::optional<std::string> pasteboard;
    std::string text;  // after pasting into "ab" with the caret after "a"
    std::vector<std::string> edits;
  };
  const Case cases[] = {
      {"words", "你好 world", "a你好 worldb", {"1,0 你好 world"}},
      {"a line break is text", "\n", "a\nb", {"1,0 \n"}},
      {"broken UTF-8 comes replaced", std::string("x\xff"), "ax\uFFFDb", {"1,0 x\uFFFD"}},
      {"an empty pasteboard", std::nullopt, "ab", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.reset();
    makeInput(true);
    auto delegate = std::make_shared<RecordingViewDelegate>();
    view->setDelegate(delegate);
    view->setText("ab");
    view->setSelectedRange({1, 0});
    Pasteboard::general().clearForTesting();
    if (c.pasteboard) Pasteboard::general().setString(*c.pasteboard);
    view->paste();
    EXPECT_EQ(view->text(), c.text);
    EXPECT_EQ(delegate->edits, c.edits);
    for (bool returnKey : delegate->returnKey) EXPECT_FALSE(returnKey);
    // Only the return key's own line break is one.
    view->pressReturn();
    ASSERT_FALSE(delegate->returnKey.empty());
    EXPECT_TRUE(delegate->returnKey.back());
    window->endEditing(true);
    view->paste();  // not editing: nothing
    view->removeFromSuperview();
  }
}

// The comment bar's text view (245 points, system 14): the caret after a word that the line
// could not hold stands where the measurer ends its last glyph.
TEST_F(TextCaretTest, TheCaretAfterAWordBrokenAcrossLinesStandsAtItsLastGlyph) {
  const Font font = Font::systemFont(14);
  TextLayoutParams params;
  params.defaultFont = font;
  params.maxWidth = 245 - 2 * kInsetX;
  for (const std::string& text : {std::string(150, 'a'), "abc " + std::string(40, 'b')}) {
    for (const bool typed : {true, false}) {
      SCOPED_TRACE(text.substr(0, 5) + (typed ? ", typed" : ", set"));
      auto tv = TextView::create({0, 0, 245, 40});
      tv->setFont(font);
      window->addSubview(tv);
      ASSERT_TRUE(tv->becomeFirstResponder());
      if (typed) {
        tv->insertText(text);
      } else {
        tv->setText(text);
      }
      const auto layout = TextMeasurer::current().layout(AttributedString(text), params);
      ASSERT_GE(layout->lineCount(), 2);
      const Rect last = layout->characterRect(text.size() - 1);
      const Rect caret = tv->caretRect();
      EXPECT_NEAR(caret.midX(), kInsetX + last.maxX(), 0.5);
      EXPECT_NEAR(caret.minY(), kInsetY + last.minY(), 0.5);
      tv->removeFromSuperview();
    }
  }
}

}  // namespace
}  // namespace kit
