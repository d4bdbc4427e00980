/*
 * Checks how TourScript turns tour text into steps. It covers each step kind with its numbers and
 * text, and errors that begin with "line N:" and name the step. It also covers the
 * text-before-last-word rule of wait-for, a script with no steps, and loading from a path. parse
 * gives a result that tests false on a bad script and fills the error string it is handed; load
 * reports an unreadable path with "cannot read".
 */
#include "shell/TourScript.h"

#include <gtest/gtest.h>

namespace mirthly::shell {
namespace {

using Kind = TourStep::Kind;

TEST(TourScriptTest, ReadsEveryStepKind) {
  const auto script = TourScript::parse(
      "# the splash, then the root screen\n"
      "\n"
      "wait 1.5\n"
      "tap  推荐 频道\n"
      "tap-at 100 200\n"
      "drag 10 20 -30 40.5\n"
      "type 你好 world\n"
      "return\n"
      "back\n"
      "  snap 01-splash.v2  \n");
  ASSERT_TRUE(script);
  const auto& s = script->steps();
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0].kind, Kind::Wait);
  EXPECT_DOUBLE_EQ(s[0].seconds, 1.5);
  EXPECT_EQ(s[0].line, 3);
  EXPECT_EQ(s[1].kind, Kind::Tap);
  EXPECT_EQ(s[1].text, "推荐 频道");  // the rest of the line, inner blanks kept
  EXPECT_EQ(s[2].kind, Kind::TapAt);
  EXPECT_DOUBLE_EQ(s[2].x, 100);
  EXPECT_DOUBLE_EQ(s[2].y, 200);
  EXPECT_EQ(s[3].kind, Kind::Drag);
  EXPECT_DOUBLE_EQ(s[3].dx, -30);
  EXPECT_DOUBLE_EQ(s[3].dy, 40.5);
  EXPECT_EQ(s[4].kind, Kind::Type);
  EXPECT_EQ(s[4].text, "你好 world");
  EXPECT_EQ(s[5].kind, Kind::Return);
  EXPECT_EQ(s[6].kind, Kind::Back);
  EXPECT_EQ(s[7].kind, Kind::Snap);
  EXPECT_EQ(s[7].text, "01-splash.v2");
}

TEST(TourScriptTest, RefusesBadLinesNamingTheLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  // Each expected error is only a prefix; the wait cases show that a missing, negative, huge, nan
  // or unit-suffixed number all meet the same prefix.
  const Case cases[] = {
      {"wait", "line 1: wait"},
      {"wait -1", "line 1: wait"},
      {"wait 1e9", "line 1: wait"},
      {"wait nan", "line 1: wait"},
      {"wait 2s", "line 1: wait"},
      {"wait-for", "line 1: wait-for takes TEXT and seconds"},
      {"wait-for 保存成功", "line 1: wait-for takes TEXT and seconds"},
      {"wait-for 10", "line 1: wait-for takes TEXT and seconds"},
      {"wait-for 保存成功 0", "line 1: wait-for takes TEXT and seconds"},
      {"wait-for 保存成功 1e9", "line 1: wait-for takes TEXT and seconds"},
      {"tap", "line 1: tap needs a text"},
      {"type", "line 1: type needs a text"},
      {"tap-at 1", "line 1: tap-at takes X Y"},
      {"tap-at 1 y", "line 1: tap-at takes X Y"},
      {"drag 1 2 3", "line 1: drag takes X Y DX DY"},
      {"double-tap 1", "line 1: double-tap takes X Y"},
      {"swipe 1 2 3", "line 1: swipe takes X Y DX DY"},
      {"long-press 1 2", "line 1: long-press takes X Y SECONDS"},
      {"long-press 1 2 0", "line 1: long-press holds"},
      {"long-press 1 2 1e9", "line 1: long-press holds"},
      {"pinch 1 2", "line 1: pinch takes X Y SCALE"},
      {"pinch 1 2 0", "line 1: pinch takes a scale"},
      {"pinch 1 2 -2", "line 1: pinch takes a scale"},
      {"return now", "line 1: return takes nothing"},
      {"wait 1\nfly 3", "line 2: unknown step \"fly\""},
      // Snapshot names become file names: nothing that leaves the output folder.
      {"snap ../escape", "line 1: snap"},
      {"snap /etc/passwd", "line 1: snap"},
      {"snap .hidden", "line 1: snap"},
      {"snap a b", "line 1: snap"},
      {"snap", "line 1: snap"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(TourScript::parse(c.script, &error)) << c.script;
    // rfind from position 0 can only match at index 0, so this is a starts-with test: a longer
    // message passes, while the prefix found anywhere else fails.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << " gave " << error;
  }
}

TEST(TourScriptTest, ReadsTheGestureSteps) {
  const auto script = TourScript::parse(
      "double-tap 10 20\n"
      "long-press 30 40 1.5\n"
      "swipe 50 60 -200 0\n"
      "pinch 70 80 2.5\n");
  ASSERT_TRUE(script);
  const auto& s = script->steps();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].kind, Kind::DoubleTap);
  EXPECT_DOUBLE_EQ(s[0].x, 10);
  EXPECT_DOUBLE_EQ(s[0].y, 20);
  EXPECT_EQ(s[1].kind, Kind::LongPress);
  EXPECT_DOUBLE_EQ(s[1].x, 30);
  EXPECT_DOUBLE_EQ(s[1].seconds, 1.5);
  EXPECT_EQ(s[2].kind, Kind::Swipe);
  EXPECT_DOUBLE_EQ(s[2].y, 60);
  EXPECT_DOUBLE_EQ(s[2].dx, -200);
  EXPECT_DOUBLE_EQ(s[2].dy, 0);
  EXPECT_EQ(s[3].kind, Kind::Pinch);
  EXPECT_DOUBLE_EQ(s[3].x, 70);
  EXPECT_DOUBLE_EQ(s[3].scale, 2.5);
}

TEST(TourScriptTest, WaitForTakesTheTextBeforeItsLastWord) {
  // The last word gives the seconds and everything before it, trimmed but with inner blanks kept,
  // is the text; "wait-for 2 3" shows the text may itself be a number, while "wait-for 10" above
  // is refused for having no text at all.
  const auto script = TourScript::parse("wait-for  保存 成功  12.5 \nwait-for 2 3\n");
  ASSERT_TRUE(script);
  const auto& s = script->steps();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, Kind::WaitFor);
  EXPECT_EQ(s[0].text, "保存 成功");
  EXPECT_DOUBLE_EQ(s[0].seconds, 12.5);
  EXPECT_EQ(s[1].text, "2");
  EXPECT_DOUBLE_EQ(s[1].seconds, 3);
}

TEST(TourScriptTest, EmptyScriptHasNoSteps) {
  const auto script = TourScript::parse("# nothing\n\n");
  ASSERT_TRUE(script);
  EXPECT_TRUE(script->steps().empty());
}

TEST(TourScriptTest, MissingFileIsAnError) {
  std::string error;
  // The path is expected not to exist, so the read fails and the error names it.
  EXPECT_FALSE(TourScript::load("/nonexistent/tour", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(TourScriptTest, DefaultTourParses) {
  std::string error;
  // MIRTHLY_SOURCE_DIR is a macro from the build, so this reads the tour kept in the source tree;
  // it must parse, hold steps and end with a snapshot.
  const auto script =
      TourScript::load(std::string(MIRTHLY_SOURCE_DIR) + "/shell/tours/default.tour", &error);
  ASSERT_TRUE(script) << error;
  ASSERT_FALSE(script->steps().empty());
  EXPECT_EQ(script->steps().back().kind, Kind::Snap);
}

}  // namespace
}  // namespace mirthly::shell
