// The barrage on the manual clock: a bubble every 2 seconds, a 6-second linear rise, removal
// after the fade-out, waiting for later comments, stopping on an emptied list.

#include <gtest/gtest.h>

#include "detail/KeelBarrageItemView.h"
#include "detail/KeelBarrageView.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"
#include "tests/detail/DetailTestSupport.h"

namespace mirthly::detailtest {
namespace {

// The barrage runs on the manual clock of `home`. `setDataArray` is given the shared vector
// `list`, so later `add()` or `clear()` calls on `list` reach a barrage that is already running.
class KeelBarrageViewTest : public ::testing::Test {
 protected:
  KeelBarrageViewTest() {
    // Fixed text metrics make the measured comment widths, and so the bubble sizes, the same on
    // every run.
    kit::TextMeasurer::setCurrent(kit::TextMeasurer::fixed());
    window->makeKeyAndVisible();
    // The barrage is put in the window so that `superview()` can show whether stopping detached
    // it.
    window->addSubview(barrage);
  }
  void add(int first, int count) {
    // Each comment gets id `first + i` and the text "c"; only its position in the list matters
    // here.
    for (int i = 0; i < count; ++i) list->push_back(kit::makeRecord(comment(first + i, "c")));
  }
  // Counts every subview of the barrage, so the count equals the bubbles only while nothing else
  // is added to it.
  size_t bubbles() const { return barrage->subviews().size(); }
  // The first bubble, found by its tag through the view tree.
  std::shared_ptr<KeelBarrageItemView> bubble() const {
    // Null when no bubble is up; the cast takes whatever view carries the bubble tag to be a
    // bubble.
    return std::static_pointer_cast<KeelBarrageItemView>(
        barrage->viewWithTag(KeelBarrageItemView::kTag));
  }

  kit::testing::TestHome home;
  // The bubbles' avatars are asked of the fake: a real download still running when the test ends
  // would be cut off at exit.
  kit::testing::FakeTransport net;
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<KeelBarrageView> barrage = KeelBarrageView::create({0, 0, 375, 603});
  KeelBarrageView::Comments list = std::make_shared<std::vector<kit::Record>>();
};

TEST_F(KeelBarrageViewTest, ABubbleEveryTwoSecondsThenWaitsForLaterComments) {
  add(1, 3);
  barrage->setDataArray(list);
  barrage->start();
  // Seconds after start → bubbles on screen (each lives 6.25 s from its tick).
  const std::pair<double, size_t> table[] = {
      {1.9, 0}, {2.0, 1}, {4.0, 2}, {6.0, 3}, {8.1, 3}, {8.3, 2}, {10.3, 1}, {12.3, 0}, {20.0, 0},
  };
  double now = 0;
  // Worked from the 6.25 s life: the bubble posted at 2.0 is gone by 8.25, so 8.1 still shows 3
  // and 8.3 shows 2; the one from 4.0 goes at 10.25 and the one from 6.0 at 12.25.
  for (const auto& [at, expected] : table) {
    // The clock only moves forward, so each step advances by the gap since the previous entry.
    home.advance(at - now);
    now = at;
    EXPECT_EQ(bubbles(), expected) << "at " << at << " s";
  }
  add(4, 1);  // appended at 20 s: posted at the next tick
  // Nothing is posted at 21.9 and one bubble is at 22.0: the ticks keep their 2-second beat from
  // the start through the empty stretch, and the barrage never stopped.
  home.advance(1.9);
  EXPECT_EQ(bubbles(), 0u);
  home.advance(0.1);
  EXPECT_EQ(bubbles(), 1u);
  EXPECT_TRUE(barrage->isRunning());
}

TEST_F(KeelBarrageViewTest, ABubbleFadesInAndRisesLinearlyFromTwoHundredToTheTop) {
  add(1, 1);
  barrage->setDataArray(list);
  barrage->start();
  home.advance(2.0);
  ASSERT_EQ(bubbles(), 1u);
  auto bubble = this->bubble();
  ASSERT_TRUE(bubble);
  const kit::Rect frame = bubble->frame();
  // The bubble sits 15 points in from the right edge of the 375-point-wide barrage, whatever its
  // width.
  EXPECT_EQ(frame.x(), 375 - frame.width() - 15);
  EXPECT_EQ(frame.y(), 0);  // the model value; drawn rising from 200
  EXPECT_EQ(frame.height(), 40);
  // The rise: 6 s, linear, touchable; the fade-in: 0.25 s.
  std::vector<std::pair<double, bool>> seen;
  // Every animation on the bubble must be linear and must let touches through; the durations are
  // gathered so the 6 s rise and the 0.25 s fade-in can each be found among them.
  for (const auto& a : bubble->layer()->propertyAnimations()) {
    EXPECT_EQ(a.timing, kit::TimingFunction::Linear);
    EXPECT_TRUE(a.allowsUserInteraction);
    seen.emplace_back(a.duration, true);
  }
  bool rise = false, fade = false;
  for (const auto& [d, _] : seen) {
    rise = rise || d == 6.0;
    fade = fade || d == 0.25;
  }
  EXPECT_TRUE(rise);
  EXPECT_TRUE(fade);
  // The fade-in ends at full opacity, and that is the model value read here.
  EXPECT_EQ(bubble->alpha(), 1);
}

TEST_F(KeelBarrageViewTest, AnEmptyListNeverStartsAndAnEmptiedOneStopsAtTheNextTick) {
  barrage->setDataArray(list);
  barrage->start();
  // Starting on an empty list does nothing, and comments added afterwards do not start it either:
  // after 10 s there is still no bubble.
  EXPECT_FALSE(barrage->isRunning());
  add(1, 2);
  home.advance(10);
  EXPECT_EQ(bubbles(), 0u);

  // A second barrage on the same list, which now holds two comments, posts one of them at 2 s. The
  // list is then emptied, so the tick at 4 s finds nothing, stops the barrage and takes it off the
  // window.
  auto second = KeelBarrageView::create({0, 0, 375, 603});
  window->addSubview(second);
  second->setDataArray(list);
  second->start();
  home.advance(2);
  list->clear();
  home.advance(2);
  EXPECT_FALSE(second->isRunning());
  EXPECT_FALSE(second->superview());
}

TEST_F(KeelBarrageViewTest, StopBeforeStartOnlyRemovesTheView) {
  // Calling `stop` on a barrage that never started still detaches it and leaves it not running.
  barrage->stop();
  EXPECT_FALSE(barrage->superview());
  EXPECT_FALSE(barrage->isRunning());
}

TEST_F(KeelBarrageViewTest, BubbleWidthAndLinesFollowTheMeasuredText) {
  const struct {
    double w;
    double width;
    int lines;
  } cases[] = {{6, 56, 1}, {110, 160, 1}, {110.5, 160, 2}, {300, 160, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(KeelBarrageItemView::widthForTextWidth(c.w), c.width) << c.w;
    EXPECT_EQ(KeelBarrageItemView::linesForTextWidth(c.w), c.lines) << c.w;
  }
  auto bubble = KeelBarrageItemView::create();
  kit::Json noIcon = nullptr;
  // With no icon, only the text decides the size: one short character fits on one line, and 80 of
  // them hit the 160 cap with two lines.
  bubble->setAvatarWithImageString(&noIcon, "a", std::nullopt);
  EXPECT_EQ(bubble->textLabel()->numberOfLines(), 1);
  EXPECT_EQ(bubble->frame().width(), bubble->textLabel()->frame().width() + 50);
  bubble->setAvatarWithImageString(&noIcon, std::string(80, 'x'), std::nullopt);
  EXPECT_EQ(bubble->frame().width(), 160);
  EXPECT_EQ(bubble->textLabel()->numberOfLines(), 2);
}

TEST_F(KeelBarrageViewTest, AReplyShowsTheRepliedNameInGrey) {
  // Comment 2 replies to comment 1, whose member name `comment()` builds as "m1".
  list->push_back(kit::makeRecord(comment(2, "同意", comment(1, "原文"))));
  barrage->setDataArray(list);
  barrage->start();
  home.advance(2);
  ASSERT_EQ(bubbles(), 1u);
  auto bubble = this->bubble();
  ASSERT_TRUE(bubble);
  const auto& text = bubble->textLabel()->attributedText();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->string(), "回复 m1 同意");
  // In "回复 m1 同意", positions 3 and 4 hold the name "m1" and are grey. The space after the name
  // (position 5) and the leading "回" are white.
  EXPECT_EQ(text->attributesAt(3).foregroundColor, kit::Color::fromRGB(125, 125, 125));
  EXPECT_EQ(text->attributesAt(4).foregroundColor, kit::Color::fromRGB(125, 125, 125));
  EXPECT_EQ(text->attributesAt(5).foregroundColor, kit::Color::white());
  EXPECT_EQ(text->attributesAt(0).foregroundColor, kit::Color::white());
}

}  // namespace
}  // namespace mirthly::detailtest
