// Likes, dislikes and shares of the list rows, driven by touches on real rows, and the detail
// screen's reports back to the list.

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/MemberSession.h"
#include "common/ScreenRegistry.h"
#include "common/TableViewPullRefresh.h"
#include "common/VexActivity.h"
#include "common/VexActivityItem.h"
#include "feeds/FeedLikes.h"
#include "feeds/ImageViewController.h"
#include "feeds/ParagraphViewController.h"
#include "feeds/RecommendViewController.h"
#include "feeds/TagViewController.h"
#include "feeds/VideoViewController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/ImageLoader.h"
#include "kit/services/Configuration.h"
#include "kit/services/ShareService.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Window.h"

namespace mirthly {
namespace {

// --- Screens with real rows ---

class AppDelegate : public kit::ApplicationDelegate {
 public:
  // The fixture's constructor points this at the fixture's own window, and window() reports it, so
  // the shared application's delegate answers with the test's window.
  std::shared_ptr<kit::Window> appWindow;
  std::shared_ptr<kit::Window> window() const override { return appWindow; }
};

// The first button under `view` (not `view` itself) whose image is `image`.
std::shared_ptr<kit::Button> barButton(kit::View& view, const std::string& image) {
  // The predicate compares the image set for the normal state, not the one currently shown, and
  // skips `view` itself. Unlike a shown-only search, hidden buttons also match. The result is null
  // when nothing matches; tap() asserts on that.
  return view.findDescendant<kit::Button>([&](const kit::Button& button) {
    auto normal = button.imageForState(kit::ControlStateNormal);
    return &button != &view && normal && normal->name() == image;
  });
}

// Each test gets a fresh 375 by 667 window, a fake transport and a test clock. The constructor and
// destructor both reset the shared configuration, application and screen registry, so a test
// starts from the same singleton state whatever ran before it.
class FeedLikeShareTest : public ::testing::Test {
 protected:
  FeedLikeShareTest() {
    // The reset comes first; done after the set, it would wipe "image_host".
    kit::Configuration::shared().reset();
    kit::Configuration::shared().set("image_host", "http://img.test");
    kit::Application::shared().resetForTesting();
    ScreenRegistry::shared().reset();
    appDelegate->appWindow = window;
    kit::Application::shared().setDelegate(appDelegate);
    kit::UserDefaults::standard().setObject("shareDomain", "s.test");
    MemberSession::setLoggedIn(false);
  }
  ~FeedLikeShareTest() override {
    kit::Application::shared().resetForTesting();
    ScreenRegistry::shared().reset();
    kit::Configuration::shared().reset();
  }

  // Installs the screen as the window's root, queues the list answer and starts a pull-down
  // refresh. The clock then moves in steps (0.6, 0, 2 seconds), so the refresh, its answer and the
  // redraw of rows all happen. clearRequests drops the refresh's own request, so later request
  // counts hold only what the test itself causes.
  void show(std::shared_ptr<ChannelFeedScreen> made, const kit::Json& list) {
    screen = std::move(made);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutPass();
    // respondOnce serves a single POST to the list's path, wrapping `list` as {"Status": "y",
    // "List": list}.
    net.respondOnce("POST", screen->config().listPath,
                    answer(kit::Json{{"Status", "y"}, {"List", list}}));
    TableViewPullRefresh::startPullDownAnimate(*screen->tableView());
    home.advance(0.6);
    home.advance(0);
    home.advance(2);
    window->layoutPass();
    net.clearRequests();
  }
  // Only the body is set; for example, answer({{"Status", "y"}}) sends the text {"Status":"y"}.
  // Tests set `delay` themselves where they need a slow answer.
  static kit::testing::FakeTransport::Answer answer(const kit::Json& body) {
    kit::testing::FakeTransport::Answer a;
    a.body = body.dump();
    return a;
  }
  // The rows live in section 0. The cell is looked up in the table, so the row must be laid out.
  std::shared_ptr<kit::TableViewCell> row(long index) {
    return screen->tableView()->cellForRowAtIndexPath(kit::IndexPath::indexPathForRow(index, 0));
  }
  // ASSERT_TRUE in a void helper returns early on a null button. The zero advance runs work the
  // tap queued on the clock.
  void tap(const std::shared_ptr<kit::Button>& button) {
    ASSERT_TRUE(button);
    touch.tap(*button);
    home.advance(0);
  }
  // Opens the sheet from row `index` and picks `target` (-1: the sheet's "取消").
  void shareRow(long index, long target) {
    // The sheet slides in; advancing by its slide time lets it finish before its items are
    // searched.
    tap(barButton(*row(index), "share"));
    home.advance(VexActivity::slideSeconds);
    // The sheet lies over the whole screen: one of the root screen's own views.
    const auto& screenView = window->rootViewController()->view();
    auto sheet = screenView->findDescendant<VexActivity>(
        [&](const VexActivity& v) { return v.superview() == screenView; });
    ASSERT_TRUE(sheet) << "the sheet is up";
    const auto& panel = sheet->backGroundView();
    // Only direct children of the panel count. A negative target picks the button titled "取消";
    // otherwise the pick is the VexActivityItem whose tag equals target (the tests use 0, 1 and 5,
    // with 5 copying the row's link).
    auto item = panel->findDescendant<kit::Button>([&](const kit::Button& button) {
      if (button.superview() != panel) return false;
      if (target < 0) return button.titleForState(kit::ControlStateNormal) == "取消";
      return dynamic_cast<const VexActivityItem*>(&button) && button.tag() == target;
    });
    ASSERT_TRUE(item) << "the sheet offers " << target;
    touch.tap(*item);
    // The zero steps run work queued by the tap and by the end of the slide-out in between; the
    // middle step lets the sheet slide away.
    home.advance(0);
    home.advance(VexActivity::slideSeconds);
    home.advance(0);
  }
  // The reference points into the screen's list and is only good while `screen` keeps that list.
  const kit::Record& record(size_t i) { return screen->dataArray().at(i); }

  // Members are destroyed in reverse order, so this suspension is the last released, after the
  // screen and window.
  kit::ImageLoader::Suspension noPictures;
  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  std::shared_ptr<AppDelegate> appDelegate = std::make_shared<AppDelegate>();
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  // `touch` binds to *window in its initializer, so `window` must stay declared above it.
  kit::testing::TouchDriver touch{*window};
  // Set by show(), or taken from the weak page in the tag-page test.
  std::shared_ptr<ChannelFeedScreen> screen;
};

// For each screen, a like moves the count from 2 to 3 and selects the button titled "3"; a second
// tap undoes it back to 2 with its own request; then a dislike goes to /Info/Bad. All three carry
// the record's id and the screen's type: 3 for video, 1 for picture, 2 for joke.
TEST_F(FeedLikeShareTest, OneRequestPerTapWithEachScreensType) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ChannelFeedScreen>()> make;
    kit::Json record;
    // The record field holding the like count; `type` is the form value each request must carry.
    std::string upKey;
    std::string id;
    std::string type;
  };
  const Case cases[] = {
      {"video",
       [] { return std::make_shared<VideoViewController>(); },
       {{"Vide_ID", 11}, {"Vide_Title", "v"}, {"Vide_UpCount", 2}},
       "Vide_UpCount",
       "11",
       "3"},
      {"picture",
       [] { return std::make_shared<ImageViewController>(); },
       {{"Img_ID", 12}, {"Img_Content", "i"}, {"Img_UpCount", 2}},
       "Img_UpCount",
       "12",
       "1"},
      {"joke",
       [] { return std::make_shared<ParagraphViewController>(); },
       {{"Para_ID", 13}, {"Para_Content", "p"}, {"Para_UpCount", 2}},
       "Para_UpCount",
       "13",
       "2"},
      // The mixed list sends the record's type, not its display type.
      {"recommend video row",
       [] { return std::make_shared<RecommendViewController>(); },
       {{"id", 14}, {"type", 3}, {"propType", "段子"}, {"title", "r"}, {"upcount", 2}},
       "upcount",
       "14",
       "3"},
  };
  // show() replaces the root screen and clears the requests, so each case counts from zero.
  for (const Case& c : cases) {
    show(c.make(), kit::Json::array({c.record}));
    auto like = barButton(*row(0), "praise");
    tap(like);
    EXPECT_EQ(kit::intValue(record(0), c.upKey), 3) << c.name;
    EXPECT_TRUE(like->isSelected()) << c.name;
    EXPECT_EQ(like->titleForState(kit::ControlStateNormal), "3") << c.name;
    tap(like);  // undo: one more request
    EXPECT_EQ(kit::intValue(record(0), c.upKey), 2) << c.name;
    tap(barButton(*row(0), "tread"));
    const auto likes = net.requestsTo("/Info/Like");
    const auto bads = net.requestsTo("/Info/Bad");
    ASSERT_EQ(likes.size(), 2u) << c.name;
    ASSERT_EQ(bads.size(), 1u) << c.name;
    for (const auto& r : {likes[0], likes[1], bads[0]}) {
      EXPECT_EQ(r.formValue("id"), c.id) << c.name;
      EXPECT_EQ(r.formValue("type"), c.type) << c.name;
      EXPECT_TRUE(r.sendOnce) << c.name << ": a dropped connection must not send it again";
    }
    // The like was undone, so the dislike is what leaves propIsDown at 1.
    EXPECT_EQ(kit::intValue(record(0), "propIsDown"), 1) << c.name;
  }
}

// A record the server sent with both flags set: a list looks at the member's own mark first and
// only undoes it, on a row tap and on the detail screen's report alike (the detail screen itself
// undoes both, see its own tests).
TEST_F(FeedLikeShareTest, BothFlagsSetOnlyTheTappedMarkIsUndone) {
  // Each record starts with 4 likes, 2 dislikes and both flags at 1. Example: "row like" finds
  // propIsUp already 1, so it only undoes the like. Likes go from 4 to 3 and propIsUp to 0, while
  // the dislike count of 2 and propIsDown of 1 stay.
  struct Case {
    const char* name;
    bool like;
    bool fromDetail;
    int up, down, isUp, isDown;
  };
  const Case cases[] = {
      {"row like", true, false, 3, 2, 0, 1},
      {"row dislike", false, false, 4, 1, 1, 0},
      {"detail's like", true, true, 3, 2, 0, 1},
      {"detail's dislike", false, true, 4, 1, 1, 0},
  };
  // The opener records each ask instead of opening a screen. It is registered once for all cases,
  // and the fixture's destructor clears it.
  std::vector<DetailScreenAsk> asks;
  ScreenRegistry::shared().setDetailOpener(
      [&](const std::shared_ptr<kit::ViewController>&, const DetailScreenAsk& ask) {
        asks.push_back(ask);
      });
  for (const Case& c : cases) {
    show(std::make_shared<ImageViewController>(), kit::Json::array({{{"Img_ID", 5},
                                                                     {"Img_Content", "a"},
                                                                     {"Img_UpCount", 4},
                                                                     {"Img_DownCount", 2},
                                                                     {"propIsUp", 1},
                                                                     {"propIsDown", 1}}}));
    // Plays the detail screen: the comment button opens it, then its report goes to the ask's
    // delegate with the ask's row index.
    if (c.fromDetail) {
      asks.clear();
      tap(barButton(*row(0), "comment"));
      ASSERT_EQ(asks.size(), 1u) << c.name;
      auto delegate = asks[0].delegate.lock();
      ASSERT_TRUE(delegate) << c.name;
      if (c.like) {
        delegate->didUp(asks[0].index);
      } else {
        delegate->didDown(asks[0].index);
      }
    } else {
      tap(barButton(*row(0), c.like ? "praise" : "tread"));
    }
    EXPECT_EQ(kit::intValue(record(0), "Img_UpCount"), c.up) << c.name;
    EXPECT_EQ(kit::intValue(record(0), "Img_DownCount"), c.down) << c.name;
    EXPECT_EQ(kit::intValue(record(0), "propIsUp"), c.isUp) << c.name;
    EXPECT_EQ(kit::intValue(record(0), "propIsDown"), c.isDown) << c.name;
    // The buttons are found again after the action, so their selection reflects the row as drawn
    // now.
    EXPECT_EQ(barButton(*row(0), "praise")->isSelected(), c.isUp == 1) << c.name;
    EXPECT_EQ(barButton(*row(0), "tread")->isSelected(), c.isDown == 1) << c.name;
  }
}

// A share counted since the row was drawn is not lost by a like of the same row.
TEST_F(FeedLikeShareTest, ACountedShareFollowedByALikeKeepsTheShareCountAndFlag) {
  // A standing answer: every count request gets "y", unlike respondOnce.
  net.respond("POST", "/Info/UpdateShareCount", answer({{"Status", "y"}}));
  show(
      std::make_shared<VideoViewController>(),
      kit::Json::array(
          {{{"Vide_ID", 5}, {"Vide_Title", "好笑"}, {"Vide_ShareCount", 7}, {"Vide_UpCount", 1}}}));
  shareRow(0, 0);
  home.advance(0);
  ASSERT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 1u);
  EXPECT_EQ(net.lastRequest("/Info/UpdateShareCount")->formValue("id"), "5");
  EXPECT_EQ(net.lastRequest("/Info/UpdateShareCount")->formValue("type"), "3");
  auto shareButton = barButton(*row(0), "share");
  // The server said "y", so 7 becomes 8 and the share button is selected.
  EXPECT_EQ(kit::intValue(record(0), "Vide_ShareCount"), 8);
  EXPECT_EQ(shareButton->titleForState(kit::ControlStateNormal), "8");
  EXPECT_TRUE(shareButton->isSelected());

  tap(barButton(*row(0), "praise"));
  EXPECT_EQ(kit::intValue(record(0), "Vide_ShareCount"), 8);
  EXPECT_EQ(kit::intValue(record(0), "propIsShare"), 1);
  EXPECT_EQ(kit::intValue(record(0), "Vide_UpCount"), 2);
  // Redrawing from the list's record shows that the like kept the share count and flag there, not
  // only on the drawn row.
  screen->tableView()->reloadData();
  window->layoutPass();
  EXPECT_EQ(barButton(*row(0), "share")->titleForState(kit::ControlStateNormal), "8");
  EXPECT_TRUE(barButton(*row(0), "share")->isSelected());
  EXPECT_TRUE(barButton(*row(0), "praise")->isSelected());

  // A second share of a row already shared sends its count but adds nothing here.
  shareRow(0, 1);
  home.advance(0);
  // The request still goes out, making 2, but the count stays at 8 because the row is already
  // marked shared.
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 2u);
  EXPECT_EQ(kit::intValue(record(0), "Vide_ShareCount"), 8);
}

TEST_F(FeedLikeShareTest, EverySheetThatOpensCountsOnceWhateverTheMemberThenDoes) {
  // Every count is answered "n", so none of the sheets below changes the row.
  net.respond("POST", "/Info/UpdateShareCount", answer({{"Status", "n"}}));
  show(std::make_shared<ParagraphViewController>(),
       kit::Json::array({{{"Para_ID", 9}, {"Para_Content", "段子"}, {"Para_ShareCount", 0}}}));
  // Even a cancelled sheet sends one count.
  shareRow(0, -1);
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 1u) << "cancelled";
  // Each result value picks item 0 once: 1 + 3 = 4 requests, with nothing sent per result.
  for (const char* result : {"fail", "cancel", "success"}) {
    kit::Configuration::shared().set("share_result", result);
    shareRow(0, 0);
  }
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 4u)
      << "one per sheet, none per result";
  shareRow(0, 5);
  // The link is built from the shared domain, the joke's letter "p" and id 9. No member id appears
  // while logged out.
  EXPECT_EQ(kit::Pasteboard::general().string(), "http://s.test/p/detail/9.html");
  const auto counts = net.requestsTo("/Info/UpdateShareCount");
  ASSERT_EQ(counts.size(), 5u) << "copying the link sends nothing more";
  EXPECT_EQ(counts[0].formValue("id"), "9");
  EXPECT_EQ(counts[0].formValue("type"), "2");
  // The server said "n" every time: nothing changes on the row.
  EXPECT_EQ(kit::intValue(record(0), "Para_ShareCount"), 0);
  EXPECT_FALSE(barButton(*row(0), "share")->isSelected());
}

// The answer tests the row's record as it was when the sheet opened: a row not drawn again since
// its first counted share still reads as not shared.
TEST_F(FeedLikeShareTest, TwoCountedSharesOfARowNotDrawnAgainAddTwo) {
  // Both sheets are answered "y": 4 + 1 + 1 = 6, because the undrawn row still reads as not shared
  // on the second answer.
  net.respond("POST", "/Info/UpdateShareCount", answer({{"Status", "y"}}));
  show(std::make_shared<ImageViewController>(),
       kit::Json::array({{{"Img_ID", 3}, {"Img_Content", "图"}, {"Img_ShareCount", 4}}}));
  shareRow(0, -1);
  shareRow(0, -1);
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 2u);
  EXPECT_EQ(kit::intValue(record(0), "Img_ShareCount"), 6);
  EXPECT_EQ(barButton(*row(0), "share")->titleForState(kit::ControlStateNormal), "6");
  // Drawn again, the row shows the list's record, which is marked shared: a further count adds
  // nothing.
  screen->tableView()->reloadData();
  window->layoutPass();
  shareRow(0, -1);
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 3u);
  EXPECT_EQ(kit::intValue(record(0), "Img_ShareCount"), 6);
  EXPECT_TRUE(barButton(*row(0), "share")->isSelected());
}

// A like or a share count changes the server: popping the page at once must not stop it.
TEST_F(FeedLikeShareTest, TheLikeAndShareCountOfAPoppedTagPageStillReachTheServer) {
  // A placeholder root lets the tag page be pushed and popped.
  auto nav = kit::NavigationController::create(std::make_shared<kit::ViewController>());
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  net.respond("POST", "/Tag",
              answer({{"Status", "y"},
                      {"List",
                       {{{"id", 31},
                         {"type", 2},
                         {"propType", "段子"},
                         {"title", "t"},
                         {"upcount", 1},
                         {"sharecount", 2}}}}}));
  // A 3-second delay keeps the like and share count open when the page is popped after 1 second.
  kit::testing::FakeTransport::Answer slow = answer({{"Status", "y"}});
  slow.delay = 3;
  net.respond("POST", "/Info/Like", slow);
  net.respond("POST", "/Info/UpdateShareCount", slow);
  // After page.reset() the navigation controller holds the page. `weak` watches its lifetime, and
  // `screen` briefly holds it for the taps.
  auto page = std::make_shared<TagViewController>("7", "冷笑话");
  std::weak_ptr<TagViewController> weak = page;
  nav->pushViewController(page, false);
  page.reset();
  screen = weak.lock();
  // The tag page waits kRefreshDelay before refreshing; the remaining steps match show().
  home.advance(TagViewController::kRefreshDelay);
  home.advance(0.6);
  home.advance(0);
  home.advance(2);
  window->layoutPass();
  ASSERT_EQ(screen->dataArray().size(), 1u);
  tap(barButton(*row(0), "praise"));
  shareRow(0, -1);
  // Dropping the test's own reference before the pop lets the page be freed, which the next
  // assertion checks.
  screen.reset();
  nav->popViewControllerAnimated(false);
  home.advance(1);
  window->layoutPass();
  ASSERT_TRUE(weak.expired()) << "the page is gone while both requests run";

  // 1 + 3 seconds have passed since the taps, beyond the 3-second delay, so both answers are in.
  home.advance(3);
  EXPECT_EQ(net.pendingCount(), 0u);
  const auto likes = net.requestsTo("/Info/Like");
  const auto counts = net.requestsTo("/Info/UpdateShareCount");
  ASSERT_EQ(likes.size(), 1u);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_FALSE(likes[0].cancelled) << "the like ran to its end";
  EXPECT_FALSE(counts[0].cancelled) << "the share count ran to its end";
  EXPECT_EQ(likes[0].formValue("id"), "31");
  EXPECT_EQ(likes[0].formValue("type"), "2");
}

// A mixed list's record names its own kind: its link's letter, and a member's article links
// without "&isnew=1".
TEST_F(FeedLikeShareTest, CopiedLinksOfTheMixedListFollowEachRecordsKind) {
  // Logged in as 88, each copied link ends with "?memberid=88".
  kit::UserDefaults::standard().setObject(MemberSession::kID, "88");
  MemberSession::setLoggedIn(true);
  show(std::make_shared<RecommendViewController>(),
       kit::Json::array({{{"id", 4},
                          {"type", 4},
                          {"title", "文章"},
                          {"propType", "文章"},
                          {"ExColumn", "/a.png|<p>正文</p>"}},
                         {{"id", 7},
                          {"type", "1"},
                          {"title", "图"},
                          {"propType", "图片"},
                          {"bigimg", "/p.png"}}}));
  // Row 0 has type 4 and gets "a" with no "&isnew=1". Row 1 gives its type as the string "1" and
  // gets "i" plus "&isnew=1".
  shareRow(0, 5);
  EXPECT_EQ(kit::Pasteboard::general().string(), "http://s.test/a/detail/4.html?memberid=88");
  shareRow(1, 5);
  EXPECT_EQ(kit::Pasteboard::general().string(),
            "http://s.test/i/detail/7.html?memberid=88&isnew=1");
}

TEST_F(FeedLikeShareTest, DetailReportsFindTheirRecordByIdAndSendNothing) {
  std::vector<DetailScreenAsk> asks;
  ScreenRegistry::shared().setDetailOpener(
      [&](const std::shared_ptr<kit::ViewController>&, const DetailScreenAsk& ask) {
        asks.push_back(ask);
      });
  show(std::make_shared<ImageViewController>(),
       kit::Json::array({{{"Img_ID", 1}, {"Img_Content", "a"}, {"Img_UpCount", 0}},
                         {{"Img_ID", 2}, {"Img_Content", "b"}, {"Img_UpCount", 5}}}));
  // Opening from row 1 makes the ask carry index 1, which the reports below use.
  tap(barButton(*row(1), "comment"));
  ASSERT_EQ(asks.size(), 1u);
  auto delegate = asks[0].delegate.lock();
  ASSERT_TRUE(delegate);
  // The report raises 5 to 6 on the list and the drawn row without sending a request.
  delegate->didUp(asks[0].index);
  EXPECT_EQ(kit::intValue(record(1), "Img_UpCount"), 6);
  EXPECT_EQ(barButton(*row(1), "praise")->titleForState(kit::ControlStateNormal), "6");
  delegate->didShare(asks[0].index);
  delegate->didShare(asks[0].index);
  // The record had no share count, so two reports leave it at 2.
  EXPECT_EQ(kit::intValue(record(1), "Img_ShareCount"), 2);
  delegate->didUp(7);    // past the end: ignored
  delegate->didDown(0);  // no detail screen was opened from row 0
  EXPECT_EQ(kit::intValue(record(0), "Img_DownCount"), 0);
  EXPECT_EQ(kit::intValue(record(1), "Img_UpCount"), 6);
  // Reports only change the list; every request list stays empty.
  EXPECT_TRUE(net.requests().empty());
}

}  // namespace
}  // namespace mirthly
