#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using testing::TouchDriver;

class ZoomDelegate : public ScrollViewDelegate {
 public:
  std::shared_ptr<View> zoomed;
  int didZoom = 0;
  std::vector<double> endedAt;
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
  void scrollViewDidZoom(ScrollView&) override { ++didZoom; }
  void scrollViewDidEndZooming(ScrollView&, View*, double scale) override {
    endedAt.push_back(scale);
  }
};

// A 300×400 scroll view showing a 300×400 picture, zoomable from 0.5 to 2.
class ScrollViewZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create({0, 0, 300, 400});
    window->makeKeyAndVisible();
    scroll = ScrollView::create({0, 0, 300, 400});
    picture = std::make_shared<View>(Rect{0, 0, 300, 400});
    scroll->addSubview(picture);
    scroll->setContentSize({300, 400});
    delegate->zoomed = picture;
    scroll->setDelegate(delegate);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(2);
    window->addSubview(scroll);
    window->layoutPass();
  }

  testing::TestHome home;
  std::shared_ptr<Window> window;
  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<View> picture;
  std::shared_ptr<ZoomDelegate> delegate = std::make_shared<ZoomDelegate>();
};

TEST_F(ScrollViewZoomTest, ScaleSetsTransformContentSizeAndKeepsTheMiddle) {
  scroll->setZoomScale(2);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentSize(), (Size{600, 800}));
  EXPECT_EQ(picture->frame(), (Rect{0, 0, 600, 800}));
  // The middle (150, 200) is now at (300, 400): the offset centres it.
  EXPECT_EQ(scroll->contentOffset(), (Point{150, 200}));
  EXPECT_EQ(delegate->didZoom, 1);

  // Back to 1: content and frame as before, offset back in range.
  scroll->setZoomScale(1);
  EXPECT_EQ(scroll->contentSize(), (Size{300, 400}));
  EXPECT_EQ(picture->frame(), (Rect{0, 0, 300, 400}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

TEST_F(ScrollViewZoomTest, ScalesStayWithinTheLimits) {
  const struct {
    double asked, kept;
  } cases[] = {{3, 2}, {0.1, 0.5}, {1.5, 1.5}, {2, 2}, {0.5, 0.5}};
  for (const auto& c : cases) {
    scroll->setZoomScale(c.asked);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), c.kept) << c.asked;
  }
}

TEST_F(ScrollViewZoomTest, NoZoomWithoutAViewOrWithEqualLimits) {
  delegate->zoomed = nullptr;
  scroll->setZoomScale(2);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
  EXPECT_EQ(scroll->contentSize(), (Size{300, 400}));

  // Equal limits: a pinch does not begin, so nothing is scaled.
  delegate->zoomed = picture;
  scroll->setMaximumZoomScale(0.5);
  scroll->setMinimumZoomScale(0.5);
  TouchDriver(*window).pinch({150, 200}, 2);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
}

TEST_F(ScrollViewZoomTest, ZoomToRectFillsTheBoundsWithTheRect) {
  // A 150×200 quarter at the bottom right fills the view at scale 2.
  scroll->zoomToRect({150, 200, 150, 200}, false);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentOffset(), (Point{300, 400}));

  // A rect too small for the maximum is centred at the maximum.
  scroll->zoomToRect({0, 0, 10, 10}, false);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));  // centring it would leave the range

  // Degenerate rects are ignored.
  scroll->zoomToRect({0, 0, 0, 10}, false);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
}

TEST_F(ScrollViewZoomTest, AnimatedZoomLandsAndReportsTheEnd) {
  scroll->setZoomScale(2, true);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);  // model value at once
  EXPECT_TRUE(delegate->endedAt.empty());
  TouchDriver(*window).wait(0.5);
  EXPECT_EQ(delegate->endedAt, (std::vector<double>{2}));
}

TEST_F(ScrollViewZoomTest, PinchZoomsWithinTheLimitsAndReportsTheEnd) {
  TouchDriver driver(*window);
  driver.pinch({150, 200}, 1.5);
  driver.wait(0.1);
  EXPECT_NEAR(scroll->zoomScale(), 1.5, 0.05);
  EXPECT_NEAR(scroll->contentSize().width, 450, 15);
  // The point under the fingers stays under them: the middle stays the middle.
  EXPECT_NEAR(scroll->contentOffset().x, 75, 5);
  EXPECT_NEAR(scroll->contentOffset().y, 100, 5);
  ASSERT_EQ(delegate->endedAt.size(), 1u);

  // A wide spread stops at the maximum, a close at the minimum.
  driver.pinch({150, 200}, 4);
  driver.wait(0.1);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  driver.pinch({150, 200}, 0.1);
  driver.wait(0.1);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
  EXPECT_EQ(delegate->endedAt.size(), 3u);
}

}  // namespace
}  // namespace kit
