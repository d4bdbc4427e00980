/*
 * Drives a TabboContainerViewController inside a 375×667 window and checks its layout, the order
 * of its events, how its menu tracks the page strip, and who keeps it alive. Each Page and the
 * Recorder delegate append to the fixture's single Log, so a test reads one interleaved list of
 * "attach", "current" and "again" entries. build must run before any other helper, because
 * indicator, menuOffset and the tests all use the container it creates. settle advances the test
 * clock by one and lays out again, so animations finish before the next step.
 */
#include "app/TabboContainerViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

using kit::testing::TouchDriver;

// One shared log of what the pages and the delegate hear, in order.
using Log = std::vector<std::string>;

// A page logs "attach <title>" only when it moves into a parent that is now its parent view
// controller, so a removal (null parent) leaves no entry.
class Page : public kit::ViewController {
 public:
  Page(std::string name, Log& log) : log_(log) { setTitle(std::move(name)); }
  void didMoveToParentViewController(kit::ViewController* parent) override {
    if (parent && parentViewController().get() == parent) log_.push_back("attach " + title());
  }

 private:
  Log& log_;
};

// A change of page is logged as "current <index> <title>" and a repeated selection as "again
// <index>", which lets tests tell the two apart.
class Recorder : public TabboContainerViewControllerDelegate {
 public:
  explicit Recorder(Log& log) : log_(log) {}
  void containerViewItemIndex(long index, const std::shared_ptr<kit::ViewController>& c) override {
    log_.push_back("current " + std::to_string(index) + " " + c->title());
  }
  void selectSelfwithIndex(long index) override {
    log_.push_back("again " + std::to_string(index));
  }

 private:
  Log& log_;
};

class TabboContainerTest : public ::testing::Test {
 protected:
  // With segmentBarlocation at 1 (the default) the menu sits at the top of the container's view,
  // and with 0 it goes into the parent's navigation item. The container's view is added only after
  // the parent becomes the window's root, and the final layoutPass loads it, so the log already
  // holds the first entries.
  void build(const std::vector<std::string>& names, long segmentBarlocation = 1) {
    std::vector<std::shared_ptr<kit::ViewController>> pages;
    for (const auto& name : names) pages.push_back(std::make_shared<Page>(name, log));
    container = TabboContainerViewController::create(pages, 0, parent, kit::Color::gray(),
                                                     kit::Color::fromRGB(255, 110, 39),
                                                     kit::Color::fromRGB(255, 110, 39), 0);
    container->setDelegate(recorder);
    container->setSegmentBarlocation(segmentBarlocation);
    container->setMenuItemFont(kit::Font::systemFont(16));
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
    parent->view()->addSubview(container->view());
    window->layoutPass();
  }
  std::shared_ptr<kit::View> indicator() { return container->menuView()->indicatorView(); }
  double menuOffset() { return container->menuView()->scrollView()->contentOffset().x; }
  void settle() {
    home.advance(1);
    window->layoutPass();
  }

  kit::testing::TestHome home;
  Log log;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>(log);
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<kit::ViewController> parent = std::make_shared<kit::ViewController>();
  std::shared_ptr<TabboContainerViewController> container;
};

// Five titles share the 375-point width, so each menu item is 375 / 5 = 75 points wide.
const std::vector<std::string> kFive = {"推荐", "视频", "图片", "段子", "文章"};

TEST_F(TabboContainerTest, LoadingTheViewBuildsThePagesAndReportsTabZeroAsSelectedAgain) {
  build(kFive);
  EXPECT_EQ(log, (Log{"attach 推荐", "again 0"}));
  EXPECT_EQ(container->parentVCtrl(), parent);
  EXPECT_EQ(container->titles(), kFive);
  const auto& strip = container->contentScrollView();
  // The strip starts below the 40-point menu and is 667 - 40 - 64 = 563 high, but its content
  // height is 563 - 49 - 64 - 40 = 410.
  EXPECT_EQ(strip->frame(), (kit::Rect{0, 40, 375, 667 - 40 - 64}));
  EXPECT_EQ(strip->contentSize(), (kit::Size{375 * 5, 563 - 49 - 64 - 40}));
  EXPECT_TRUE(strip->isPagingEnabled());
  EXPECT_FALSE(strip->bounces());
  EXPECT_FALSE(strip->scrollsToTop());
  // Every page view is laid side by side at x = 375 * i, but only page 0 is a child view
  // controller until another page is shown.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(container->childControllers()[i]->view()->frame(),
              (kit::Rect{375.0 * i, 0, 375, 563}));
  }
  EXPECT_EQ(container->childViewControllers(),
            (std::vector<std::shared_ptr<kit::ViewController>>{container->childControllers()[0]}));
  const auto& menu = container->menuView();
  EXPECT_EQ(menu->frame(), (kit::Rect{0, 0, 375, 40}));
  EXPECT_EQ(menu->superview(), container->view());
  ASSERT_EQ(menu->itemViewArray().size(), 5u);
  // Item 3 starts at 3 * 75 = 225.
  EXPECT_EQ(menu->itemViewArray()[3]->frame(), (kit::Rect{225, 0, 75, 40}));
  EXPECT_EQ(menu->itemViewArray()[0]->textColor(), kit::Color::fromRGB(255, 110, 39));
  EXPECT_EQ(menu->itemViewArray()[1]->textColor(), kit::Color::gray());
  // The indicator is as wide as one item and 2 points high, resting at y 38 at the bottom of the
  // 40-point menu.
  EXPECT_EQ(indicator()->frame(), (kit::Rect{0, 38, 75, 2}));
  // The bottom line of shadow state 0.
  const auto line = menu->viewWithTag(TabboScrollMenuView::kShadowLineTag);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->frame(), (kit::Rect{0, 39.5, 375, 0.5}));
}

TEST_F(TabboContainerTest, MenuAsNavigationTitleViewWhenPlacedAtZero) {
  build(kFive, 0);
  EXPECT_EQ(parent->navigationItem()->titleView(), container->menuView());
  // Without the menu band, the strip starts at 0 and its content is 667 - 40 - 49 = 578 high.
  EXPECT_EQ(container->contentScrollView()->frame().y(), 0);
  EXPECT_EQ(container->contentScrollView()->contentSize().height, 667 - 40 - 49);
}

// Tapping the current title logs the same pair as loading does, and the label ends at alpha 1 with
// animations still on its layer.
TEST_F(TabboContainerTest, TappingTheCurrentTitleAgainReattachesAndFadesItIn) {
  build(kFive);
  log.clear();
  TouchDriver driver(*window);
  const auto& first = container->menuView()->itemViewArray()[0];
  driver.tap(*first);
  EXPECT_EQ(log, (Log{"attach 推荐", "again 0"}));
  EXPECT_EQ(first->alpha(), 1);
  EXPECT_FALSE(first->layer()->propertyAnimations().empty());
}

// The order differs by source: a tap attaches page 2 before reporting it, while a swipe reports
// index 3 and attaches only after settling. The strip offset is 2 * 375 = 750 and the indicator x
// is 2 * 75 = 150.
TEST_F(TabboContainerTest, TapAttachesBeforeTellingButASwipeTellsFirst) {
  build(kFive);
  TouchDriver driver(*window);
  log.clear();
  driver.tap(*container->menuView()->itemViewArray()[2]);
  EXPECT_EQ(log, (Log{"attach 图片", "current 2 图片"}));
  EXPECT_EQ(container->currentIndex(), 2);
  EXPECT_EQ(container->contentScrollView()->contentOffset().x, 750);
  EXPECT_EQ(indicator()->frame().x(), 150);
  settle();

  log.clear();
  driver.swipe({300, 300}, {-120, 0});
  settle();
  EXPECT_EQ(log, (Log{"current 3 段子", "attach 段子"}));
  EXPECT_EQ(container->currentIndex(), 3);
  EXPECT_EQ(indicator()->frame().x(), 225);
  EXPECT_EQ(container->menuView()->itemViewArray()[3]->textColor(),
            kit::Color::fromRGB(255, 110, 39));
}

TEST_F(TabboContainerTest, ASwipeThatSettlesOnItsOwnPageReportsNothing) {
  build(kFive);
  TouchDriver driver(*window);
  log.clear();
  // A 100-point drag released over 0.4 s does not turn the page, so the strip returns to 0 and
  // nothing is logged.
  driver.drag({300, 300}, {-100, 0}, 0.4);
  settle();
  EXPECT_EQ(container->contentScrollView()->contentOffset().x, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(container->currentIndex(), 0);
}

TEST_F(TabboContainerTest, IndicatorAndMenuFollowTheStripInProportion) {
  const std::vector<std::string> seven = {"a", "b", "c", "d", "e", "f", "g"};
  build(seven);
  // Seven items of 75 points: the menu scrolls 150 points over six steps of 25.
  ASSERT_EQ(container->menuView()->scrollView()->contentSize().width, 525);
  const auto& strip = container->contentScrollView();
  struct Case {
    const char* name;
    long page;
    double offset;
    double indicatorX;
    double menuX;
  };
  // Each offset is a fraction of a 375-point page, scaled to the 75-point item and the 25-point
  // menu step. 187.5 is half a page right of page 0, giving indicator 37.5 and menu 12.5. 562.5 is
  // half a page left of page 2, giving 112.5 and 37.5. A negative offset leaves both at 0.
  const std::vector<Case> cases = {
      {"right of page 0 by half", 0, 187.5, 37.5, 12.5},
      {"left of page 2 by half", 2, 562.5, 112.5, 37.5},
      {"page 0 dragged left", 0, -20, 0, 0},
      {"at rest on page 0", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first resets the menu to its page, settles, and sets the indicator and menu offset
    // for that page directly, so no case depends on the one before.
    container->scrollMenuViewSelectedIndex(c.page);
    settle();
    container->menuView()->setIndicatorViewFrameWithRatio(0, true, c.page);
    container->menuView()->scrollView()->setContentOffset({c.page * 25.0, 0});
    strip->setContentOffset({c.offset, 0});
    EXPECT_DOUBLE_EQ(indicator()->frame().x(), c.indicatorX);
    EXPECT_DOUBLE_EQ(menuOffset(), c.menuX);
  }
}

TEST_F(TabboContainerTest, FewTitlesAreCentredManyKeepTheirWidthAndScroll) {
  build({"a", "b", "c"});
  // Three 75-point items total 225 points and are centred in 375, so the scroll view starts at
  // (375 - 225) / 2 = 75.
  EXPECT_EQ(container->menuView()->scrollView()->frame(), (kit::Rect{75, 0, 225, 40}));
  EXPECT_EQ(container->menuView()->itemViewArray()[2]->frame(), (kit::Rect{150, 0, 75, 40}));
}

TEST_F(TabboContainerTest, ASinglePageNeitherMovesTheMenuNorTheIndicator) {
  build({"a"});
  EXPECT_EQ(log, (Log{"attach a", "again 0"}));
  const auto& strip = container->contentScrollView();
  // With one page, no strip offset moves the menu or the indicator, whether it is negative,
  // partial or a whole page beyond.
  for (double x : {-30.0, 0.0, 40.0, 375.0}) {
    SCOPED_TRACE(x);
    strip->setContentOffset({x, 0});
    EXPECT_EQ(menuOffset(), 0);
    EXPECT_EQ(indicator()->frame(), (kit::Rect{0, 38, 75, 2}));
  }
  log.clear();
  TouchDriver driver(*window);
  driver.tap(*container->menuView()->itemViewArray()[0]);
  EXPECT_EQ(log, (Log{"attach a", "again 0"}));
}

// Outside the block the container and the page are held only weakly, so the parent alone keeps
// them alive as its child. Once the parent is released and the clock advanced, all three are gone.
TEST(TabboContainerLifetimeTest, AParentThatGoesTakesItsLoadedContainerWithIt) {
  kit::testing::TestHome home;
  Log log;
  auto parent = std::make_shared<kit::ViewController>();
  auto recorder = std::make_shared<Recorder>(log);
  std::weak_ptr<TabboContainerViewController> container;
  std::weak_ptr<kit::ViewController> page;
  {
    auto p = std::make_shared<Page>("推荐", log);
    page = p;
    auto c = TabboContainerViewController::create({p}, 0, parent, kit::Color::gray(),
                                                  kit::Color::fromRGB(255, 110, 39),
                                                  kit::Color::fromRGB(255, 110, 39), 0);
    c->setDelegate(recorder);
    c->setSegmentBarlocation(0);  // the menu goes into the parent's navigation item
    parent->view()->addSubview(c->view());
    container = c;
  }
  ASSERT_FALSE(container.expired());  // the parent keeps it as a child
  EXPECT_EQ(container.lock()->parentVCtrl(), parent);
  std::weak_ptr<kit::ViewController> weakParent = parent;
  parent.reset();
  home.advance(1);
  EXPECT_TRUE(weakParent.expired());
  EXPECT_TRUE(container.expired());
  EXPECT_TRUE(page.expired());
}

// A nullopt setter leaves the previous value in place, and an indicator color that was never set
// stays empty. The defaults are a 16-point system font and white titles.
TEST(TabboScrollMenuViewTest, AbsentValuesLeaveThePreviousOnes) {
  kit::testing::TestHome home;
  auto menu = TabboScrollMenuView::create({0, 0, 375, 40});
  EXPECT_EQ(menu->itemfont(), kit::Font::systemFont(16));
  EXPECT_EQ(menu->itemTitleColor(), kit::Color::white());
  menu->setItemTitleArray({"a", "b"});
  menu->setItemTitleColor(kit::Color::gray());
  menu->setItemfont(kit::Font::systemFont(12));
  menu->setViewbackgroudColor(kit::Color::black());
  menu->setItemTitleColor(std::nullopt);
  menu->setItemfont(std::nullopt);
  menu->setViewbackgroudColor(std::nullopt);
  menu->setItemIndicatorColor(std::nullopt);
  EXPECT_EQ(menu->itemTitleColor(), kit::Color::gray());
  EXPECT_EQ(menu->itemViewArray()[1]->textColor(), kit::Color::gray());
  EXPECT_EQ(menu->itemViewArray()[1]->font(), kit::Font::systemFont(12));
  EXPECT_EQ(menu->backgroundColor(), kit::Color::black());
  EXPECT_FALSE(menu->itemIndicatorColor().has_value());
  // The same titles again build nothing new.
  const auto labels = menu->itemViewArray();
  // Setting identical titles keeps the same label objects in itemViewArray.
  menu->setItemTitleArray({"a", "b"});
  EXPECT_EQ(menu->itemViewArray(), labels);
}

}  // namespace
}  // namespace mirthly
