// The video page opened through the screen registry, in a window, against the fake network.

#include "PlayVideoTestSupport.h"
#include "common/VexActivity.h"
#include "common/VexActivityItem.h"
#include "kit/controls/Toast.h"
#include "kit/testing/FakeTransport.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Label.h"

namespace mirthly::videotest {
namespace {

// The path part of the page's address: the fake network answers and counts the page's loads under
// this key.
constexpr const char* kVideoPath = "/play/42";

class PlayVideoTest : public PlayVideoScreen {
 protected:
  PlayVideoTest() {
    // The cover image is answered with 404 from the fake network, so no real download is started
    // for it.
    kit::Configuration::shared().set("image_host", "http://img.test");
    net.fail("GET", "/v.jpg", 404);
  }

  std::shared_ptr<PlayVideoViewController> open() {
    // Video address, title, share count (the share button shows "7"), item id (used in the share
    // link and the count request) and cover image.
    return PlayVideoScreen::open(
        {"http://video.test/play/42", "一个视频的标题", "7", "42", "http://img.test/v.jpg"});
  }
  // Lets answers, local pages and the loads they start arrive.
  void settle() {
    // Each zero-length advance gives queued callbacks one turn. An answer can start a further load
    // whose answer comes a turn later, so several turns are given.
    for (int i = 0; i < 4; ++i) home.advance(0);
    window->layoutPass();
  }

  // Opens the sheet with the share button and picks `target`.
  void shareTo(PlayVideoViewController& page, long target) {
    // The share button is found by its image name. The sheet needs its slide-in time before its
    // items can be found, and they are picked by tag.
    auto button = buttonWithImage(*page.view(), "share_1");
    ASSERT_TRUE(button);
    touch.tap(*button);
    home.advance(VexActivity::slideSeconds);
    auto item = find<VexActivityItem>(*page.view(),
                                      [&](const VexActivityItem& i) { return i.tag() == target; });
    ASSERT_TRUE(item) << "the sheet is up";
    touch.tap(*item);
    // The sheet slides out, then the turns and the half second let the share's result, its toast
    // and any count request arrive.
    home.advance(0);
    home.advance(VexActivity::slideSeconds);
    home.advance(0);
    home.advance(0.5);
  }

  kit::testing::FakeTransport net;
};

TEST_F(PlayVideoTest, TheRegistryPresentsThePageCrossDissolvingAndBackDismissesIt) {
  auto page = open();
  ASSERT_TRUE(page) << "the video opener presents the video page";
  EXPECT_EQ(page->modalTransitionStyle(), kit::ModalTransitionStyle::CrossDissolve);

  auto title = find<kit::Label>(*page->view(),
                                [](const kit::Label& l) { return l.text() == "一个视频的标题"; });
  ASSERT_TRUE(title);
  EXPECT_EQ(title->numberOfLines(), 3);
  // The three-line title must end above the 50-point bottom strip, with half a point of tolerance.
  EXPECT_LE(title->frame().maxY(), 667 - 50 + 0.5);
  auto share = buttonWithImage(*page->view(), "share_1");
  ASSERT_TRUE(share);
  EXPECT_EQ(share->titleForState(kit::ControlStateNormal), "7");
  // The page's band: 576/1242 of the screen height, centred.
  EXPECT_NEAR(page->webView()->frame().height(), 667.0 * 576 / 1242, 0.01);
  EXPECT_NEAR(page->webView()->frame().midY(), 667.0 / 2, 0.01);
  // Unlike the detail header's video page, the band shows its page at its own scale.
  EXPECT_FALSE(page->webView()->scalesPageToFit());

  auto back = buttonWithImage(*page->view(), "back");
  ASSERT_TRUE(back);
  touch.tap(*back);
  // The back button dismisses the presented page; after the transition time nothing is presented.
  home.advance(kit::ViewController::modalTransitionDuration);
  home.advance(0);
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(PlayVideoTest, TheVideosPageLoadsInTheClearBandWhenThePageOpens) {
  kit::testing::FakeTransport::Answer answer;
  answer.body = "<title>视频页</title><p>正在播放</p>";
  answer.contentType = "text/html";
  // The fake serves a small HTML page with a title, so the band's page title shows which document
  // was loaded.
  net.respond("GET", kVideoPath, answer);
  auto page = open();
  ASSERT_TRUE(page);
  settle();
  auto web = webViewIn(*page->view());
  ASSERT_TRUE(web);
  EXPECT_EQ(web->URL(), "http://video.test/play/42");
  EXPECT_EQ(web->pageTitle(), "视频页");
  // The web view is not opaque, so the band stays clear around its page.
  EXPECT_FALSE(web->isOpaque());
  EXPECT_EQ(net.requestsTo(kVideoPath).size(), 1u) << "loaded once";
}

TEST_F(PlayVideoTest, OnlyAnUnreachablePageIsReplacedByTheOfflinePage) {
  struct Case {
    int code;
    bool offline;
  };
  // Only a timeout, no connection, or a host that refuses the connection leads to the offline
  // page. Every other failure here keeps the failed page as it is.
  const Case cases[] = {
      {kit::URLError::TimedOut, true},
      {kit::URLError::NotConnectedToInternet, true},
      {kit::URLError::CannotConnectToHost, true},
      {kit::URLError::Cancelled, false},
      {kit::URLError::CannotFindHost, false},
      {kit::URLError::NetworkConnectionLost, false},
      {kit::URLError::SecureConnectionFailed, false},
      {kit::URLError::BadServerResponse, false},
  };
  for (const Case& c : cases) {
    // Each case replaces the failure rule for the path, opens a fresh page, and dismisses it at
    // the end of the loop.
    net.fail("GET", kVideoPath, c.code);
    auto page = open();
    ASSERT_TRUE(page) << c.code;
    settle();
    auto web = webViewIn(*page->view());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->pageTitle() == kOfflineTitle, c.offline) << c.code;
    EXPECT_EQ(web->URL().rfind("file://", 0) == 0, c.offline) << c.code << " shows " << web->URL();
    if (c.offline) {
      // Asks where the text "点击重试" is drawn in window coordinates; this fails when the text is not
      // laid out in the band.
      EXPECT_TRUE(web->windowPointOfText("点击重试")) << "the retry link shows in the band";
    }
    page->dismissViewControllerAnimated(false);
    home.advance(0);
  }
}

TEST_F(PlayVideoTest, NavigationsRetryTheFailedPageLoadInTheBandOrAreRefused) {
  using Type = kit::WebViewNavigationType;
  // The first load fails late, so the page can be asked to retry before anything failed.
  net.fail("GET", kVideoPath, kit::URLError::NotConnectedToInternet, /*delay=*/5);
  auto page = open();
  ASSERT_TRUE(page);
  auto web = webViewIn(*page->view());
  ASSERT_TRUE(web && web->delegate());
  auto& delegate = *web->delegate();

  // Nothing to retry yet: refused, and nothing more is loaded.
  EXPECT_FALSE(delegate.shouldStartLoadWithRequest(*web, {"file:///bundle/"}, Type::Reload));
  EXPECT_FALSE(delegate.shouldStartLoadWithRequest(*web, {"ioscallback://RefreshErrorPage"},
                                                   Type::LinkClicked));
  EXPECT_TRUE(web->isLoading()) << "the video's own load goes on";
  home.advance(5);
  settle();
  EXPECT_EQ(net.requestsTo(kVideoPath).size(), 1u) << "only the page's own load";
  // After the 5-second delay, the first failure has put up the offline page.
  ASSERT_EQ(web->pageTitle(), kOfflineTitle);
  // The failure is armed again without delay, so every retry in the cases below fails at once.
  net.fail("GET", kVideoPath, kit::URLError::NotConnectedToInternet);

  struct Case {
    const char* url;
    Type type;
    bool allowed;
    bool retries;  // loads the failed address again
  };
  // A retry is a refused navigation that instead loads the failed video address again, adding one
  // request. Ordinary links and form posts over http, https or to local files are allowed without
  // a retry. A retry link with a trailing slash, or one not caused by a click, is refused without
  // a retry. Other schemes are refused outright.
  const Case cases[] = {
      {"file:///bundle/", Type::Reload, false, true},
      {"file:///other/page.html", Type::Reload, false, true},
      {"http://video.test/play/42", Type::Reload, true, false},
      {"ioscallback://RefreshErrorPage", Type::LinkClicked, false, true},
      {"ioscallback://%52efreshErrorPage", Type::LinkClicked, false,
       true},  // escapes removed first
      {"ioscallback://RefreshErrorPage/", Type::LinkClicked, false, false},
      {"ioscallback://RefreshErrorPage", Type::Other, false, false},
      {"http://video.test/next.html", Type::LinkClicked, true, false},
      {"https://video.test/next.html", Type::FormSubmitted, true, false},
      {"file:///bundle/about.html", Type::LinkClicked, true, false},
      {"weixin://dl/moments", Type::LinkClicked, false, false},
      {"tel:10086", Type::LinkClicked, false, false},
      {"javascript:alert(1)", Type::Other, false, false},
  };
  for (const Case& c : cases) {
    const size_t before = net.requestsTo(kVideoPath).size();
    // Only the delegate is asked, so an allowed answer by itself loads nothing and adds no
    // request.
    EXPECT_EQ(delegate.shouldStartLoadWithRequest(*web, {c.url}, c.type), c.allowed) << c.url;
    if (c.retries) {
      // The page's current request shows that the retry went to the video's address.
      EXPECT_EQ(web->request().URL(), "http://video.test/play/42") << c.url;
    }
    settle();  // a retry fails again and brings the offline page back
    EXPECT_EQ(net.requestsTo(kVideoPath).size(), before + (c.retries ? 1 : 0)) << c.url;
    EXPECT_EQ(web->pageTitle(), kOfflineTitle) << c.url;
  }

  // A local page that fails is not what a retry loads: the video's address stays.
  web->loadRequest({"file:///nonexistent/gone.html"});
  settle();
  // That failure does not become the address a retry loads: the retry link is refused, and the
  // request stays the video's address.
  EXPECT_FALSE(delegate.shouldStartLoadWithRequest(*web, {"ioscallback://RefreshErrorPage"},
                                                   Type::LinkClicked));
  EXPECT_EQ(web->request().URL(), "http://video.test/play/42");
}

TEST_F(PlayVideoTest, TheCellularWarningShowsOnceOnCellularAndIsWithdrawnOnWiFi) {
  using Status = kit::Reachability::NetworkStatus;
  // Reachability is simulated; a change only counts once a poll has seen it, so each switch is
  // followed by one turn and a full poll interval.
  kit::Reachability::setSimulatedStatus(Status::ReachableViaWiFi);
  auto page = open();
  ASSERT_TRUE(page);
  EXPECT_TRUE(kit::AlertView::visibleAlerts().empty()) << "no warning on Wi-Fi";

  kit::Reachability::setSimulatedStatus(Status::ReachableViaWWAN);
  home.advance(0);
  home.advance(kit::Reachability::kPollInterval);
  auto alerts = kit::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "您正使用移动网络");

  kit::Reachability::setSimulatedStatus(Status::ReachableViaWiFi);
  home.advance(0);
  home.advance(kit::Reachability::kPollInterval);
  // A further second passes before the withdrawn warning is checked for.
  home.advance(1);
  EXPECT_TRUE(kit::AlertView::visibleAlerts().empty()) << "withdrawn on Wi-Fi";
}

// The warning is put up while the page's view is being made, before the page is on the window: it
// must still lie above the page, where it can be read and tapped away, and go with the page.
TEST_F(PlayVideoTest, TheCellularWarningLiesAboveThePageAndGoesWithIt) {
  kit::Reachability::setSimulatedStatus(kit::Reachability::NetworkStatus::ReachableViaWWAN);
  // Two passes: in one the warning is tapped away and the page is closed with its back button; in
  // the other the page is closed while the warning is still up.
  for (const bool tappedAway : {true, false}) {
    SCOPED_TRACE(tappedAway ? "tapped away, then back" : "page closed under the warning");
    auto page = open();
    ASSERT_TRUE(page);
    ASSERT_EQ(kit::AlertView::visibleAlerts().size(), 1u);
    auto alert = kit::AlertView::visibleAlerts()[0];
    // The warning must be the window's last subview, and so drawn above the page.
    EXPECT_EQ(window->subviews().back(), alert) << "the topmost view";
    auto ok = find<kit::Button>(*alert, [](const kit::Button& b) {
      return b.titleForState(kit::ControlStateNormal) == "我知道了";
    });
    ASSERT_TRUE(ok);
    // The OK button's centre is converted to window coordinates (the `nullptr` target), and a hit
    // test there must land inside the warning.
    const kit::Point okCentre = ok->convertPointTo(ok->bounds().center(), nullptr);
    auto hit = window->hitTest(okCentre);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOfView(alert.get())) << "a tap reaches the warning";

    // The test drops its own strong reference to the page before closing it, so `expired()` shows
    // that the page was released.
    std::weak_ptr<PlayVideoViewController> gone = page;
    if (tappedAway) {
      touch.tap(okCentre);
      home.advance(0);
      EXPECT_TRUE(kit::AlertView::visibleAlerts().empty());
      EXPECT_EQ(root->presentedViewController(), page) << "the page stays";
      auto back = buttonWithImage(*page->view(), "back");
      ASSERT_TRUE(back);
      page.reset();
      touch.tap(*back);
    } else {
      page.reset();
      // Here the page is dismissed while the warning is still up; the warning must go with it.
      root->dismissViewControllerAnimated(true);
    }
    home.advance(kit::ViewController::modalTransitionDuration);
    home.advance(0);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(kit::AlertView::visibleAlerts().empty());
    EXPECT_FALSE(window->findDescendant<kit::AlertView>()) << "an alert left over";
  }
}

TEST_F(PlayVideoTest, TheWarningIsShownAtOnceWhenThePageOpensOnCellular) {
  kit::Reachability::setSimulatedStatus(kit::Reachability::NetworkStatus::ReachableViaWWAN);
  auto page = open();
  ASSERT_TRUE(page);
  // The page opens with the warning already up; a later poll that still sees cellular must not add
  // a second one.
  home.advance(kit::Reachability::kPollInterval);
  EXPECT_EQ(kit::AlertView::visibleAlerts().size(), 1u) << "once, not again on each check";
}

TEST_F(PlayVideoTest, TheWarningNeverStacksAndComesBackAfterWiFi) {
  using Status = kit::Reachability::NetworkStatus;
  kit::Reachability::setSimulatedStatus(Status::ReachableViaWiFi);
  auto page = open();
  ASSERT_TRUE(page);
  struct Step {
    Status status;
    size_t alerts;
  };
  // Worked: cellular gives 1. No network keeps that one without stacking, and cellular again still
  // shows 1. Wi-Fi withdraws it (0), and cellular afterwards brings it back (1).
  const Step steps[] = {
      {Status::ReachableViaWWAN, 1}, {Status::NotReachable, 1},     {Status::ReachableViaWWAN, 1},
      {Status::ReachableViaWiFi, 0}, {Status::ReachableViaWWAN, 1},
  };
  int i = 0;
  for (const Step& step : steps) {
    kit::Reachability::setSimulatedStatus(step.status);
    home.advance(0);
    home.advance(kit::Reachability::kPollInterval);
    home.advance(1);
    EXPECT_EQ(kit::AlertView::visibleAlerts().size(), step.alerts) << "step " << i++;
  }
}

TEST_F(PlayVideoTest, OnlyASignedInMembersSuccessfulShareIsCounted) {
  struct Case {
    const char* name;
    bool signedIn;
    const char* result;
    size_t counts;
  };
  const Case cases[] = {
      {"signed out, success", false, "success", 0},
      {"signed in, cancel", true, "cancel", 0},
      {"signed in, fail", true, "fail", 0},
      {"signed in, success", true, "success", 1},
  };
  // Every share writes one outbox line whatever its result, so the count is carried from case to
  // case.
  size_t lines = outbox().size();
  for (const Case& c : cases) {
    // The member id is "9"; a signed-in share's link carries it as `memberid=9`.
    MemberSession::setLoggedIn(c.signedIn);
    kit::UserDefaults::standard().setObject(MemberSession::kID, "9");
    kit::UserDefaults::standard().setBool(MemberSession::kMark, true);
    kit::Configuration::shared().set("share_result", c.result);
    net.clearRequests();
    auto page = open();
    ASSERT_TRUE(page) << c.name;
    shareTo(*page, 0);
    const auto written = outbox();
    ASSERT_EQ(written.size(), lines + 1) << c.name << ": one outbox line per share";
    lines = written.size();
    const auto& line = written.back();
    EXPECT_EQ(line.value("title", ""), "分享一个没节操的视频") << c.name;
    EXPECT_EQ(line.value("text", ""), "一个视频的标题") << c.name;
    EXPECT_EQ(line.value("mediaKind", ""), "video") << c.name;
    EXPECT_EQ(line.value("url", ""), c.signedIn
                                         ? "http://s.test/v/detail/42.html?memberid=9&isnew=1"
                                         : "http://s.test/v/detail/42.html")
        << c.name;
    // The count request is sent only for a signed-in member's successful share, with id 42 and
    // type "3", and that share clears `MemberSession::kMark`.
    const auto counts = net.requestsTo("/Info/UpdateShareCount");
    ASSERT_EQ(counts.size(), c.counts) << c.name;
    if (c.counts) {
      EXPECT_EQ(counts[0].formValue("id"), "42");
      EXPECT_EQ(counts[0].formValue("type"), "3");
      EXPECT_FALSE(kit::UserDefaults::standard().boolForKey(MemberSession::kMark));
    }
    // The shared toast is checked only for successful shares.
    if (std::string(c.result) == "success") {
      EXPECT_EQ(kit::Toast::lastMessage(), ShareSession::kSharedToast) << c.name;
    }
    page->dismissViewControllerAnimated(false);
    home.advance(0);
  }

  // Unlike the lists, the page counts nothing for a sheet that opens and is cancelled.
  MemberSession::setLoggedIn(true);
  net.clearRequests();
  auto page = open();
  ASSERT_TRUE(page);
  touch.tap(*buttonWithImage(*page->view(), "share_1"));
  home.advance(VexActivity::slideSeconds);
  auto cancel = find<kit::Button>(*page->view(),
                                  [](const kit::Button& b) { return b.currentTitle() == "取消"; });
  ASSERT_TRUE(cancel) << "the sheet is up";
  // The sheet is dismissed with its cancel button, so no share takes place: no count request and
  // no outbox line.
  touch.tap(*cancel);
  home.advance(VexActivity::slideSeconds);
  home.advance(0.5);
  EXPECT_TRUE(net.requestsTo("/Info/UpdateShareCount").empty());
  EXPECT_EQ(outbox().size(), lines);
}

}  // namespace
}  // namespace mirthly::videotest
