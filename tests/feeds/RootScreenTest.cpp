// The root screen against the fake network: blank until "updateUI", then its bar, the five tabs
// and the notice; what a change of tab and a second tap start on the lists; the bottom banner.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FeedTestSupport.h"
#include "app/ViewController.h"
#include "common/MyAdView.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"

namespace mirthly::feedtest {
namespace {

using kit::testing::TouchDriver;

// Each test gets a fresh ViewController in a 375 x 667 window. The fake network answers every list
// path and the update count before any screen is built.
class RootScreenTest : public ::testing::Test {
 protected:
  RootScreenTest() {
    // The shared registry and application are reset first so that state left by an earlier test
    // does not leak into this one.
    ScreenRegistry::shared().reset();
    kit::Application::shared().resetForTesting();
    kit::Configuration::shared().set("image_host", "http://img.test");
    // All five list paths answer an empty list, so every load finishes with no rows. The tests
    // count requests rather than read rows.
    for (const char* path : {"/home", "/video", "/image", "/paragraph", "/article"}) {
      net.respond("POST", path, body(answer(kit::Json::array()).dump()));
    }
    // The update count answers Status "y" with a count of 3. The tests only check how often it is
    // asked.
    net.respond("POST", "/Info/GetUpdateCount",
                body(kit::Json({{"Status", "y"}, {"Count", 3}}).dump()));
  }
  // The configuration is reset here because the constructor set the image host on the shared
  // instance.
  ~RootScreenTest() override {
    kit::Configuration::shared().reset();
    kit::Application::shared().resetForTesting();
  }
  // Builds the navigation stack and lays it out once. The root stays blank until "updateUI" is
  // posted.
  void show() {
    nav = kit::NavigationController::create(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutPass();
  }
  // Does the same as show, then posts "updateUI" and lays out again, so the bar, the tabs and the
  // notice exist before a test looks at them.
  void build() {
    show();
    kit::NotificationCenter::defaultCenter().post("updateUI");
    window->layoutPass();
  }
  // Counts the requests the fake network has seen to this path since the last clearRequests.
  size_t sent(const std::string& path) { return net.requestsTo(path).size(); }
  // Taps the menu label at this index as a finger would. The index must be one of the five tabs,
  // because the label vector is read without a bounds check.
  void tapTab(long index) {
    TouchDriver(*window).tap(
        *root->containerVC()->menuView()->itemViewArray()[static_cast<size_t>(index)]);
  }
  // Gives null when the child at this index is not a ChannelFeedScreen, so callers that
  // dereference it depend on the cast succeeding.
  std::shared_ptr<ChannelFeedScreen> feed(long index) {
    return std::dynamic_pointer_cast<ChannelFeedScreen>(
        root->containerVC()->childControllers()[static_cast<size_t>(index)]);
  }
  // Queues one banner answer, delayed by this many seconds if asked, then asks the root for that
  // position's banner. The answer only lands once the test clock is advanced.
  void banner(const std::string& position, const kit::Json& reply, double delay = 0) {
    kit::testing::FakeTransport::Answer a = body(reply.dump(), delay);
    net.respondOnce("POST", "/Ad/AdSwitch", a);
    root->isShowBottomAdViewWithPosition(position);
  }

  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  // Every frame check below starts from this 375 x 667 size.
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<kit::NavigationController> nav;
};

TEST_F(RootScreenTest, BlankUntilUpdateUIThenTheBarTheFiveTabsAndTheNotice) {
  // The notice appears only while showTips is true. The last test sets it false and finds no
  // notice.
  kit::UserDefaults::standard().setBool("showTips", true);
  show();
  // Before "updateUI" the root has no subviews, no title and no left items.
  EXPECT_TRUE(root->view()->subviews().empty());
  EXPECT_EQ(root->title(), "");
  EXPECT_TRUE(root->navigationItem()->leftBarButtonItems().empty());

  kit::NotificationCenter::defaultCenter().post("updateUI");
  window->layoutPass();
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Mirthly");
  EXPECT_EQ(nav->navigationBar()->barTintColor(), kit::Color::fromRGB(255, 110, 39));
  const auto& left = root->navigationItem()->leftBarButtonItems();
  const auto& right = root->navigationItem()->rightBarButtonItems();
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(right.size(), 2u);
  // The left side holds a fixed space of width -12 and then a 40 x 30 custom view. The second item
  // on the right is 44 x 30.
  EXPECT_TRUE(left[0]->isFixedSpace());
  EXPECT_EQ(left[0]->width(), -12);
  EXPECT_EQ(left[1]->customView()->bounds(), (kit::Rect{0, 0, 40, 30}));
  EXPECT_EQ(right[1]->customView()->bounds(), (kit::Rect{0, 0, 44, 30}));
  // Building the UI also stores a non-empty UserAgent in the defaults.
  EXPECT_FALSE(kit::UserDefaults::standard().stringForKey("UserAgent").empty());

  std::vector<std::string> titles;
  for (const auto& label : root->containerVC()->menuView()->itemViewArray())
    titles.push_back(label->text());
  // The tab titles in order. Their positions are the indices that tapTab and feed take.
  EXPECT_EQ(titles, (std::vector<std::string>{"推荐", "视频", "图片", "段子", "文章"}));
  EXPECT_EQ(root->containerVC()->childControllers()[1]->title(), "视频");

  auto notice = root->view()->findDescendant<kit::Label>([&](const kit::Label& l) {
    return l.superview() == root->view() && l.text() == ViewController::kCampaignNotice;
  });
  ASSERT_TRUE(notice);
  // The notice's top is 667 - 49 - 64 - 35 = 519, and it spans the full width at 35 high.
  EXPECT_EQ(notice->frame(), (kit::Rect{0, 667 - 49 - 64 - 35, 375, 35}));
  EXPECT_EQ(notice->backgroundColor(), kit::Color::fromRGB(251, 255, 221));

  // A second notice builds nothing twice.
  const size_t views = root->view()->subviews().size();
  kit::NotificationCenter::defaultCenter().post("updateUI");
  EXPECT_EQ(root->view()->subviews().size(), views);
}

// Home already has a stored update time here, so showing the container asks for the update count
// once and for the position "1" banner. It also sets the tap refresh and moves the shared banner
// onto the first feed. The list request follows 0.3 s later.
TEST_F(RootScreenTest, TheFirstTabLoadsWithATapRefreshWhenTheContainerShows) {
  kit::UserDefaults::standard().setString("homeupdatetime", "2026-01-01 08:00:00");
  build();
  // advance(0) runs what is due now without moving the clock forward.
  home.advance(0);
  EXPECT_EQ(sent("/Info/GetUpdateCount"), 1u);
  EXPECT_EQ(*net.lastRequest("/Ad/AdSwitch")->formValue("position"), "1");
  EXPECT_EQ(*net.lastRequest("/Ad/AdSwitch")->formValue("platform"), "2");
  EXPECT_TRUE(feed(0)->isTapRefresh());
  EXPECT_EQ(MyAdView::sharedInstance()->sharedAdView()->superview(), feed(0)->view());
  home.advance(0.3);
  EXPECT_EQ(sent("/home"), 1u);
}

TEST_F(RootScreenTest, AChangeOfTabAsksForItsBannerAndLoadsAListNotLoadedYet) {
  struct Case {
    long tab;
    bool keyPresent;
    size_t updateCounts;
  };
  // Tab 1 has no stored update time and sends no update count. Tabs 2 and 4 have one stored and
  // each send one.
  const Case cases[] = {{1, false, 0}, {2, true, 1}, {4, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    kit::testing::TestHome caseHome;
    // Each case gets a fresh root, so its tab is not loaded yet. The window is emptied at the end
    // of each case.
    root = std::make_shared<ViewController>();
    const auto& path = FeedScreenConfig::of(static_cast<FeedKind>(c.tab)).listPath;
    const std::string key(FeedScreenConfig::of(static_cast<FeedKind>(c.tab)).updateTimeKey);
    if (c.keyPresent) kit::UserDefaults::standard().setString(key, "2026-01-01 08:00:00");
    build();
    // The first tab's own loading ends within this second, so clearing afterwards leaves only the
    // tap's requests to count.
    caseHome.advance(1);
    net.clearRequests();
    tapTab(c.tab);
    caseHome.advance(0);
    EXPECT_EQ(sent("/Info/GetUpdateCount"), c.updateCounts);
    // The banner position for each tab index is 0 to "1", 1 to "2", 2 to "4", 3 to "5" and 4 to
    // "3", so tab 4 asks for position "3".
    EXPECT_EQ(*net.lastRequest("/Ad/AdSwitch")->formValue("position"),
              std::string(
                  std::array<const char*, 5>{"1", "2", "4", "5", "3"}[static_cast<size_t>(c.tab)]));
    EXPECT_EQ(MyAdView::sharedInstance()->sharedAdView()->superview(), feed(c.tab)->view());
    // A change of tab loads through the pull-down path, not the tap refresh.
    EXPECT_FALSE(feed(c.tab)->isTapRefresh());
    // The pull-down starts 0.1 s later and asks 0.5 s after that.
    caseHome.advance(0.55);
    // At 0.55 s nothing has gone out. By 0.65 s the request due at 0.6 s has been sent.
    EXPECT_EQ(sent(path), 0u);
    caseHome.advance(0.1);
    EXPECT_EQ(sent(path), 1u);
    // Once loaded, coming back only asks for the banner.
    tapTab(0);
    caseHome.advance(1);
    net.clearRequests();
    tapTab(c.tab);
    caseHome.advance(1);
    EXPECT_EQ(sent(path), 0u);
    EXPECT_EQ(sent("/Ad/AdSwitch"), 1u);
    // Detaching the root frees the window for the next case's root.
    window->setRootViewController(nullptr);
  }
}

// Both tabs have stored times, so only the second tap on an already current tab takes the
// tap-refresh path.
TEST_F(RootScreenTest, ASecondTapRefreshesTheTabWithTheTapAnimation) {
  kit::UserDefaults::standard().setString("homeupdatetime", "2026-01-01 08:00:00");
  kit::UserDefaults::standard().setString("videoupdatetime", "2026-01-01 08:00:00");
  build();
  home.advance(2);
  tapTab(1);
  home.advance(2);
  net.clearRequests();
  tapTab(1);
  home.advance(0);
  EXPECT_TRUE(feed(1)->isTapRefresh());
  // A second tap on the video tab sends no update count. The same tap on tab 0 below sends one.
  EXPECT_EQ(sent("/Info/GetUpdateCount"), 0u);
  EXPECT_EQ(*net.lastRequest("/Ad/AdSwitch")->formValue("position"), "2");
  home.advance(0.3);
  EXPECT_EQ(sent("/video"), 1u);
  // The tap-refresh flag is cleared once the load has gone out.
  EXPECT_FALSE(feed(1)->isTapRefresh());

  tapTab(0);
  home.advance(2);
  net.clearRequests();
  tapTab(0);
  home.advance(0);
  EXPECT_EQ(sent("/Info/GetUpdateCount"), 1u);
  EXPECT_EQ(*net.lastRequest("/Ad/AdSwitch")->formValue("position"), "1");
  home.advance(0.3);
  EXPECT_EQ(sent("/home"), 1u);
}

// Posting "returnHome" brings the container back to index 0 from whichever tab is current.
TEST_F(RootScreenTest, ReturnHomeBringsTheFirstTabBack) {
  build();
  home.advance(1);
  tapTab(3);
  home.advance(1);
  EXPECT_EQ(root->containerVC()->currentIndex(), 3);
  kit::NotificationCenter::defaultCenter().post("returnHome");
  home.advance(1);
  EXPECT_EQ(root->containerVC()->currentIndex(), 0);
}

// The height defaults to 60, which becomes the banner's frame height.
kit::Json bannerReply(const std::string& status, bool on, const kit::Json& items,
                      double height = 60) {
  return {
      {"Status", status}, {"Ad", {{"Ad_Switch", on}, {"Ad_Height", height}}}, {"AdList", items}};
}

TEST_F(RootScreenTest, TheBottomBannerFollowsTheAnswersOfItsTabAndOpensOnlyWebAddresses) {
  build();
  home.advance(1);
  // Only the first and third items have Ad_Switch on, so two pictures show. The third item's URL
  // is not a web address and is never opened.
  const kit::Json items = {
      {{"Ad_Switch", true}, {"Ad_Img", "/a.jpg"}, {"Ad_Url", "http://a.test/"}},
      {{"Ad_Switch", false}, {"Ad_Img", "/b.jpg"}, {"Ad_Url", "http://b.test/"}},
      {{"Ad_Switch", true}, {"Ad_Img", "/c.jpg"}, {"Ad_Url", "javascript:alert(1)"}}};
  banner("1", bannerReply("y", true, items));
  home.advance(0);
  auto carousel = root->cycleScrollView();
  ASSERT_TRUE(carousel);
  // The top is 667 - 64 - 60 = 543, so the 60-high banner sits across the full width.
  EXPECT_EQ(carousel->frame(), (kit::Rect{0, 667 - 64 - 60, 375, 60}));
  EXPECT_EQ(carousel->superview(), root->view());
  // The picture URLs fill in only after a further 0.3 s.
  EXPECT_TRUE(carousel->imageURLStringsGroup().empty());
  home.advance(0.3);
  EXPECT_EQ(carousel->imageURLStringsGroup(),
            (std::vector<std::string>{"http://img.test/a.jpg", "http://img.test/c.jpg"}));
  root->didSelectItemAtIndex(*carousel, 0);
  root->didSelectItemAtIndex(*carousel, 1);  // not a web address
  root->didSelectItemAtIndex(*carousel, 2);  // no such picture
  EXPECT_EQ(kit::Application::shared().openedURLs(), (std::vector<std::string>{"http://a.test/"}));

  // An answer for a tab that is no longer current changes nothing.
  banner("2", bannerReply("n", false, kit::Json::array()), 1.0);
  // This request makes position "1" current again before the position "2" reply lands at 1 s. That
  // reply would remove the banner on its own, but it is dropped instead.
  banner("1", bannerReply("y", true, items));
  home.advance(1.5);
  EXPECT_EQ(root->cycleScrollView(), carousel);

  struct Case {
    const char* name;
    kit::Json reply;
  };
  const Case removing[] = {
      {"status n", bannerReply("n", true, items)},
      {"every item off", bannerReply("y", true, {{{"Ad_Switch", false}, {"Ad_Img", "/b.jpg"}}})},
      {"banner off", bannerReply("y", false, items)},
      {"nulls",
       {{"Status", "y"},
        {"Ad", {{"Ad_Switch", true}, {"Ad_Height", nullptr}}},
        {"AdList", nullptr}}},
      // Beyond a float, the height reads infinite: the banner's top would be NaN.
      {"height beyond a float", bannerReply("y", true, items, 1e300)},
      {"negative height", bannerReply("y", true, items, -60)},
  };
  // Each case first shows a banner so there is one to remove. It then checks that the banner is
  // gone from the root and detached from its superview.
  for (const Case& c : removing) {
    SCOPED_TRACE(c.name);
    banner("1", bannerReply("y", true, items));
    home.advance(0.5);
    const auto shown = root->cycleScrollView();
    ASSERT_TRUE(shown);
    banner("1", c.reply);
    home.advance(0.5);
    EXPECT_FALSE(root->cycleScrollView());
    EXPECT_FALSE(shown->superview());
  }

  // A request that fails leaves the banner as it was.
  banner("1", bannerReply("y", true, items));
  home.advance(0.5);
  const auto shown = root->cycleScrollView();
  ASSERT_TRUE(shown);
  // The answer carries only a transport error and no body.
  kit::testing::FakeTransport::Answer failure;
  failure.errorCode = kit::URLError::NotConnectedToInternet;
  net.respondOnce("POST", "/Ad/AdSwitch", failure);
  root->isShowBottomAdViewWithPosition("1");
  home.advance(0.5);
  EXPECT_EQ(root->cycleScrollView(), shown);
  EXPECT_EQ(shown->superview(), root->view());
}

// With showTips false the container is still built but the notice is never added.
TEST_F(RootScreenTest, TheCampaignNoticeStaysHiddenWhenTheServerSaidNo) {
  kit::UserDefaults::standard().setBool("showTips", false);
  build();
  home.advance(1);
  ASSERT_TRUE(root->containerVC());
  EXPECT_FALSE(root->view()->findDescendant<kit::Label>(
      [](const kit::Label& l) { return l.text() == ViewController::kCampaignNotice; }));
}

}  // namespace
}  // namespace mirthly::feedtest
