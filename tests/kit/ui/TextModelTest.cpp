// The editing model under both text classes: the one-line paste rule, edits offered before they
// are made (the asker may change the text itself), and a composition at the caret.

#include "kit/ui/TextModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kit {
namespace {

TEST(TextModelTest, APasteForOneLineLosesTheLineBreaksAtItsEndsAndSpacesThoseInside) {
  struct Case {
    const char* pasted;
    const char* line;
  };
  const Case cases[] = {
      {"Line1\nLine2 😀", "Line1 Line2 😀"},
      {"123456\n", "123456"},
      {"\n", ""},
      {"\r\n", ""},
      {"\n \n", ""},
      {" \r\n 138 0013 \r\n ", "138 0013"},
      {"a\r\nb\rc", "a b c"},
      {"a\n\nb", "a  b"},
      // Blanks without a line break at an end are the member's text.
      {"  a b  ", "  a b  "},
      {" \t", " \t"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    EXPECT_EQ(TextModel::oneLinePaste(c.pasted), c.line);
  }
}

TEST(TextModelTest, EachEditIsAskedWithItsRangeAndTheCaretFollowsWhatWentIn) {
  TextModel model;
  model.setText("a😀bc");
  EXPECT_EQ(model.caret(), 5u);
  model.setCaret(2);  // inside the emoji: back to its start
  EXPECT_EQ(model.caret(), 1u);
  std::vector<std::string> asked;
  bool allow = true;
  auto ask = [&](Range range, const std::string& text) {
    asked.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + " " +
                    text);
    return allow;
  };
  EXPECT_TRUE(model.moveCaret(CaretMove::Right));
  EXPECT_TRUE(model.deleteBackward(ask));
  EXPECT_EQ(model.text(), "abc");
  EXPECT_EQ(model.caret(), 1u);
  EXPECT_TRUE(model.insertText("xy", ask));
  EXPECT_EQ(model.caret(), 3u);
  allow = false;
  EXPECT_FALSE(model.deleteForward(ask));
  EXPECT_EQ(model.text(), "axybc");
  EXPECT_EQ(asked, (std::vector<std::string>{"1,2 ", "1,0 xy", "3,1 "}));
  // Nothing to ask at the ends.
  model.setCaret(0);
  EXPECT_FALSE(model.deleteBackward(ask));
  EXPECT_FALSE(model.moveCaret(CaretMove::LineStart));
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(model.length(), 5u);
}

// A delegate that puts in part of an edit itself sets the text and refuses; what it set stays.
TEST(TextModelTest, AnAskerThatSetsTheTextItselfKeepsWhatItSet) {
  TextModel model;
  model.setText("ab");
  model.setCaret(1);
  EXPECT_FALSE(model.insertText("XYZ", [&](Range, const std::string&) {
    model.setText("aXb");
    model.setCaret(2);
    return false;
  }));
  EXPECT_EQ(model.text(), "aXb");
  EXPECT_EQ(model.caret(), 2u);
}

TEST(TextModelTest, ACompositionStartsAtTheCaretAndIsReplacedUntilCommitted) {
  TextModel model;
  model.setText("ac");
  model.setCaret(1);
  EXPECT_TRUE(model.setMarkedText("n", nullptr));
  EXPECT_TRUE(model.setMarkedText("你", nullptr));
  EXPECT_EQ(model.text(), "a你c");
  EXPECT_EQ(model.markedRange(), (Range{1, 1}));
  EXPECT_TRUE(model.unmarkText());
  EXPECT_FALSE(model.unmarkText());
  EXPECT_TRUE(model.setMarkedText("h", nullptr));
  EXPECT_TRUE(model.setMarkedText("", nullptr));  // cancelled: nothing stays
  EXPECT_EQ(model.text(), "a你c");
  EXPECT_FALSE(model.markedRange());
}

}  // namespace
}  // namespace kit
