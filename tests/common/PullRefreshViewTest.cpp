/*
 * Checks the pull header and the load-more footer. The header's three 6-point round dots sit 12
 * points apart and rise into place as the pull grows, resetting past 60. State 2 starts staggered
 * pulses, and a result caption shows for one second before the header empties. The footer shows
 * either its status label or three grey pulsing dots, chosen by its state and tip. TestHome's
 * advance drives the timers and animations.
 */
#include "common/PullRefreshView.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/LoadMoreView.h"
#include "common/RefreshDot.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/Screen.h"

namespace mirthly {
namespace {

// Dots stand at x = (S - 30) / 2 + 0, 12, 24 with S = 375.
constexpr double kFirstX = (375.0 - 30) / 2;

// The header is 42 points tall and sits just above the content, at y = −42.
class PullRefreshViewTest : public ::testing::Test {
 protected:
  kit::testing::TestHome home;
  std::shared_ptr<PullRefreshView> header = PullRefreshView::create({0, -42, 375, 42});
};

TEST_F(PullRefreshViewTest, DotsFollowThePull) {
  struct Case {
    double d;
    double second;
    double third;
  };
  // Each case starts with a pull of 10, which shows the dots in a rising diagonal.
  const std::vector<Case> cases = {
      {10, 11, 0}, {27.5, 11, 0}, {28, 11, 0},  {36, 16.5, 0},
      {44, 22, 0}, {52, 22, 11},  {60, 22, 22}, {61, 11, 0},
  };
  // The first dot stays at y 22. The second moves from 11 to 22 as the pull goes from 28 to 44 (36
  // gives 16.5), and the third from 0 to 22 between 44 and 60 (52 gives 11). A pull of 61 brings
  // back the starting diagonal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    // A fresh view per case, since the dots depend on the pulls that came before.
    auto view = PullRefreshView::create({0, -42, 375, 42});
    view->setDownOffset(10);
    view->setDownOffset(c.d);
    ASSERT_EQ(view->circles().size(), 3u);
    EXPECT_EQ(view->fcircle()->frame(), (kit::Rect{kFirstX, 22, 6, 6}));
    EXPECT_EQ(view->scircle()->frame(), (kit::Rect{kFirstX + 12, c.second, 6, 6}));
    EXPECT_EQ(view->tcircle()->frame(), (kit::Rect{kFirstX + 24, c.third, 6, 6}));
    EXPECT_EQ(view->fcircle()->layer()->cornerRadius(), 3);
  }
  // Without a first small pull the dots never appear.
  header->setDownOffset(50);
  EXPECT_TRUE(header->circles().empty());
}

TEST_F(PullRefreshViewTest, RefreshingPulsesTheDotsInTurn) {
  header->setDownOffset(10);
  // Read before the state change so the animations' begin times can be compared with it.
  const double now = kit::currentMediaTime();
  header->setState(2);
  EXPECT_TRUE(header->refreshing());
  EXPECT_FALSE(header->shouldDo());
  // Pulsing dots are scaled to nothing until their animations start: read their centres.
  EXPECT_EQ(header->scircle()->center(), (kit::Point{kFirstX + 12 + 3, 22 + 3}));
  EXPECT_EQ(header->tcircle()->center(), (kit::Point{kFirstX + 24 + 3, 22 + 3}));
  // Each dot fades to 0.1 and scales to 1.5 and back, starting 0.25 seconds after the one before,
  // and keeps its scale animation after it ends.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& dot = header->circles()[i];
    EXPECT_EQ(dot->transform(), kit::AffineTransform::makeScale(0, 0));
    auto fade =
        std::dynamic_pointer_cast<kit::BasicAnimation>(dot->layer()->animationForKey("fadeIn"));
    auto scale =
        std::dynamic_pointer_cast<kit::BasicAnimation>(dot->layer()->animationForKey("scale"));
    ASSERT_TRUE(fade && scale);
    EXPECT_DOUBLE_EQ(fade->beginTime, now + 0.25 * i);
    EXPECT_EQ(fade->toValue, 0.1);
    EXPECT_EQ(scale->toValue, 1.5);
    EXPECT_TRUE(scale->autoreverses);
    EXPECT_FALSE(scale->removedOnCompletion);
  }
  // A second state 2 changes nothing but the stored state.
  header->setState(0);
  header->setState(2);
  EXPECT_EQ(header->state(), 2);
  EXPECT_EQ(header->subviews().size(), 3u);
}

// The caption takes its text from setTips, not from the argument of endRefreshWithTips. It shows
// at y 6 and slides to −30 by just under a second. At one second the refreshing flag clears and
// every subview is removed.
TEST_F(PullRefreshViewTest, ResultTextShowsForOneSecondWithTheLastTips) {
  header->setState(3);  // not refreshing: nothing shows
  EXPECT_EQ(header->capionLabel()->superview(), nullptr);

  header->setState(2);
  header->setTips("更新8条内容");
  header->endRefreshWithTips("ignored");
  EXPECT_EQ(header->capionLabel()->text(), "更新8条内容");
  EXPECT_EQ(header->capionLabel()->superview(), header);
  EXPECT_FALSE(header->isAdd());
  EXPECT_EQ(header->capionLabel()->frame(), (kit::Rect{0, 6, 375, 36}));
  home.advance(0.99);
  EXPECT_TRUE(header->refreshing());
  EXPECT_EQ(header->capionLabel()->frame(), (kit::Rect{0, -30, 375, 36}));
  home.advance(0.02);
  EXPECT_FALSE(header->refreshing());
  EXPECT_EQ(header->capionLabel()->superview(), nullptr);
  EXPECT_TRUE(header->subviews().empty());
}

// Dropping the caption's animations mid-slide must not leave the header stuck refreshing. After
// the one second the flag clears, and a new state 2 makes the three dots again.
TEST_F(PullRefreshViewTest, ARefreshCanStartAgainAfterTheResultSlideWasCutShort) {
  header->setState(2);
  header->setState(3);
  home.advance(0.1);
  // The screen goes away mid-slide: its animations are dropped.
  header->capionLabel()->layer()->removeAllAnimations();
  home.advance(1);
  EXPECT_FALSE(header->refreshing());
  header->setState(2);
  EXPECT_TRUE(header->refreshing());
  EXPECT_EQ(header->circles().size(), 3u);
}

// setTips alone adds nothing, and state 0 adds only the label. State 1 replaces the label with
// three dots that grow to 1.8 in turn, every 0.2 seconds. With the all-comments-shown tip, state 1
// keeps the label instead.
TEST(LoadMoreViewTest, ShowsTheTextOrPulsingDots) {
  kit::testing::TestHome home;
  auto footer = LoadMoreView::create({0, 600, 375, 36});
  EXPECT_EQ(footer->statusLab()->frame(), (kit::Rect{0, 8, 375, 20}));
  // Never set to state 0: nothing at all, not even an empty label.
  footer->setTips("上拉加载更多");
  EXPECT_TRUE(footer->subviews().empty());
  footer->setState(0);
  EXPECT_EQ(footer->subviews(), (std::vector<std::shared_ptr<kit::View>>{footer->statusLab()}));

  const double now = kit::currentMediaTime();
  footer->setState(1);
  ASSERT_EQ(footer->subviews().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Dots are found by consecutive tags starting at kFirstTag.
    const auto dot = footer->viewWithTag(RefreshDot::kFirstTag + static_cast<int>(i));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->center(), (kit::Point{kFirstX + 12.0 * i + 3, 15 + 3}));
    EXPECT_EQ(dot->bounds().size, (kit::Size{6, 6}));
    EXPECT_EQ(dot->backgroundColor(), kit::Color::gray());
    auto scale =
        std::dynamic_pointer_cast<kit::BasicAnimation>(dot->layer()->animationForKey("scale"));
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->toValue, 1.8);
    EXPECT_DOUBLE_EQ(scale->beginTime, now + 0.2 * i);
  }
  footer->setState(0);
  EXPECT_EQ(footer->subviews().size(), 1u);

  footer->setTips("已显示全部评论");
  footer->setState(1);
  EXPECT_EQ(footer->subviews(), (std::vector<std::shared_ptr<kit::View>>{footer->statusLab()}));
}

}  // namespace
}  // namespace mirthly
