/*
 * Tests the rules that hold a comment to its UTF-16 limit of 200 units. shouldChange takes the
 * current text, the range being replaced, the new text and any marked input range. It either
 * allows the edit as is or refuses it and supplies the whole text to set in its place, holding
 * only the head of the new text that fits. cutCommitted trims a finished text to the limit without
 * splitting a character.
 */
#include "detail/CommentTextLimit.h"

#include <gtest/gtest.h>

#include "kit/foundation/Strings.h"

namespace mirthly {
namespace {

TEST(CommentTextLimit, ChangesFitOrPutInTheWholeCharactersThatFit) {
  struct Case {
    const char* name;
    std::string text;
    kit::Range range;
    std::string replacement;
    std::optional<kit::Range> marked;
    bool allow;
    std::optional<std::string> result;
  };
  // In each case, allow is the verdict and result is the text to set instead, empty when nothing
  // should replace the edit.
  const std::string a195(195, 'a'), a199(199, 'a'), a200(200, 'a');
  // Room is 200 minus the kept length. For the range case, 200 − 200 + 10 = 10 units, so 10 of the
  // 12 b's replace the first 10 a's. Marked input is allowed at 199 and refused at 200, and it
  // never gets a replacement.
  const std::vector<Case> cases = {
      {"fits", "ab", {2, 0}, "cd", std::nullopt, true, std::nullopt},
      {"ten letters into 195", a195, {195, 0}, "0123456789", std::nullopt, false, a195 + "01234"},
      {"full text refuses typing", a200, {200, 0}, "x", std::nullopt, false, std::nullopt},
      {"deleting is always allowed", a200 + "", {199, 1}, "", std::nullopt, true, std::nullopt},
      // Room for 1 unit: the first emoji goes in whole, as characters are taken while fewer
      // units than the room have been taken.
      {"two-unit characters into 199", a199, {199, 0}, "😀😀", std::nullopt, false, a199 + "😀"},
      {"wide characters into 198",
       std::string(198, 'a'),
       {198, 0},
       "你好吗",
       std::nullopt,
       false,
       std::string(198, 'a') + "你好"},
      {"an emoji passing the room goes in whole",
       std::string(198, 'a'),
       {198, 0},
       "a😀b",
       std::nullopt,
       false,
       std::string(198, 'a') + "a😀"},
      {"ASCII is cut at the room", a199, {199, 0}, "xyz", std::nullopt, false, a199 + "x"},
      {"an emoji that fits",
       std::string(197, 'a'),
       {197, 0},
       "a😀b",
       std::nullopt,
       false,
       std::string(197, 'a') + "a😀"},
      {"replacing a range",
       a200,
       {0, 10},
       std::string(12, 'b'),
       std::nullopt,
       false,
       std::string(10, 'b') + std::string(190, 'a')},
      {"marked at 199", a199, {199, 0}, "ni", kit::Range{199, 0}, true, std::nullopt},
      {"marked at 200", a200, {200, 0}, "ni", kit::Range{200, 0}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same call is made for every case, and a cut is reported through replacementText rather
    // than through allow.
    auto d = CommentTextLimit::shouldChange(c.text, c.range, c.replacement, c.marked);
    EXPECT_EQ(d.allow, c.allow);
    EXPECT_EQ(d.replacementText, c.result);
    // The last character taken may pass the room, and no character is longer than 2 units, so 201
    // is the ceiling.
    if (d.replacementText) {
      // Past the limit by less than one character.
      EXPECT_LE(kit::utf16Length(*d.replacementText), 201u);
    }
  }
}

TEST(CommentTextLimit, ACommittedTextIsCutAtACharacterBoundary) {
  // A text at the limit yields nullopt, meaning there is nothing to cut.
  EXPECT_EQ(CommentTextLimit::cutCommitted(std::string(200, 'a')), std::nullopt);
  EXPECT_EQ(CommentTextLimit::cutCommitted(std::string(201, 'a')), std::string(200, 'a'));
  // 199 units then an emoji: cutting at 200 would leave half of it.
  EXPECT_EQ(CommentTextLimit::cutCommitted(std::string(199, 'a') + "😀"), std::string(199, 'a'));
}

}  // namespace
}  // namespace mirthly
