// A one-line field with the real text measurer: a paste becomes one line, text wider than the
// field scrolls sideways so the caret stays in sight, and a tap (the first one too) puts the
// caret at the character under it, counted in the text and not in the dots or glyphs shown.

#include "kit/ui/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

double widthOf(const std::string& text, const Font& font) {
  TextLayoutParams params;
  params.defaultFont = font;
  return TextMeasurer::current().measure(AttributedString(text), params).width;
}

class Edits : public TextFieldDelegate {
 public:
  std::vector<std::string> replacements;
  bool shouldChangeCharactersInRange(TextField&, Range, const std::string& text) override {
    replacements.push_back(text);
    return true;
  }
};

class TextFieldTest : public ::testing::Test {
 protected:
  TextFieldTest() { window->makeKeyAndVisible(); }
  // A field at (10, 100), `width` points wide, in the system font of 14.
  std::shared_ptr<TextField> makeField(double width) {
    auto field = TextField::create({10, 100, width, 40});
    field->setFont(Font::systemFont(14));
    window->addSubview(field);
    return field;
  }
  // The window point of the boundary after `shown` in an unscrolled field made above.
  static Point after(const std::string& shown) {
    return {10 + widthOf(shown, Font::systemFont(14)), 120};
  }

  testing::TestHome home;
  std::shared_ptr<Window> window = Window::create({0, 0, 375, 667});
  TouchDriver finger{*window};
};

TEST_F(TextFieldTest, APasteGoesInAsOneLineAndOnlyLineBreaksPutInNothing) {
  struct Case {
    const char* pasted;
    const char* text;  // after pasting into "ab" between its letters
    std::vector<std::string> edits;
  };
  const Case cases[] = {
      {"Line1\nLine2 😀", "aLine1 Line2 😀b", {"Line1 Line2 😀"}},
      {"246810\n", "a246810b", {"246810"}},
      {"\n", "ab", {}},
      {"x y", "ax yb", {"x y"}},
  };
  auto field = makeField(300);
  auto edits = std::make_shared<Edits>();
  field->setDelegate(edits);
  finger.tap(*field);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    edits->replacements.clear();
    field->setText("ab");
    field->setSelectedRange({1, 0});
    Pasteboard::general().setString(c.pasted);
    field->paste();
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(edits->replacements, c.edits);
  }
}

// 39 digits in a field 120 points wide: the caret stays inside the text's rectangle while the
// member types, goes home and comes back, and a tap on the scrolled text finds its character.
TEST_F(TextFieldTest, TextWiderThanTheFieldScrollsToKeepTheCaretInSight) {
  for (const auto style : {TextBorderStyle::None, TextBorderStyle::RoundedRect}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto field = makeField(120);
    field->setBorderStyle(style);
    finger.tap(*field);
    const Rect area = field->textRectForBounds(field->bounds());
    auto inSight = [&] {
      const Rect caret = field->caretRect();
      return caret.minX() >= area.minX() && caret.maxX() <= area.maxX();
    };
    std::string digits;
    for (int i = 0; i < 39; ++i) {
      digits += static_cast<char>('0' + i % 10);
      field->insertText(digits.substr(digits.size() - 1));
      ASSERT_TRUE(inSight()) << digits.size() << " digits";
    }
    // At the end the caret stands at the right edge, the last digit just before it.
    EXPECT_GT(field->caretRect().maxX(), area.maxX() - 4);
    field->moveCaret(CaretMove::LineStart);
    EXPECT_TRUE(inSight());
    EXPECT_LT(field->caretRect().minX(), area.minX() + 2);
    field->moveCaret(CaretMove::LineEnd);
    EXPECT_TRUE(inSight());
    // Scrolled to the end: the right edge of the text area shows the end of the text.
    finger.tap({10 + area.maxX() - 1, 120});
    EXPECT_GE(field->selectedRange().location, 38u);
    // Ended, the field shows the text's start again.
    window->endEditing(true);
    field->removeFromSuperview();
  }
}

TEST_F(TextFieldTest, ATapPutsTheCaretAtTheCharacterUnderItInTheText) {
  struct Case {
    const char* name;
    bool secure;
    std::string text;
    std::string shownBefore;  // what is drawn before the boundary tapped
    size_t caret;
  };
  const std::string dot = "\u25CF";
  const Case cases[] = {
      {"dots for an emoji and a letter", true, "a😀bc", dot + dot, 3},
      {"dots for flags", true, "🇨🇳🇨🇳x", dot + dot, 8},
      {"two emoji shown", false, "😀😀b", "😀😀", 4},
      {"letters", false, "abcdef", "abc", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = makeField(300);
    field->setSecureTextEntry(c.secure);
    field->setText(c.text);
    // The first tap starts editing and places the caret where it landed.
    const Point at = after(c.shownBefore);
    finger.tap({at.x + 1, at.y});
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(field->selectedRange().location, c.caret);
    field->setSelectedRange({0, 0});
    finger.tap({at.x + 1, at.y});
    EXPECT_EQ(field->selectedRange().location, c.caret);
    window->endEditing(true);
    field->removeFromSuperview();
  }
}

}  // namespace
}  // namespace kit
