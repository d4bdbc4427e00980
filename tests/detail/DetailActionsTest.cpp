// The detail screen's actions under real touches: likes and dislikes with what the opening list
// hears, shares counted as the sheet opens, reports, sign-in from the cards, the "more" menu.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "cells/GlimPhotoBrowser.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/ShareThumbnail.h"
#include "common/VexActivity.h"
#include "common/VexActivityItem.h"
#include "detail/KeelBarrageView.h"
#include "detail/ZoltMenu.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/ImageData.h"
#include "kit/services/PopupPresenter.h"
#include "kit/services/ShareService.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "tests/detail/DetailTestSupport.h"

namespace mirthly::detailtest {
namespace {

// Returns the test's window as the application's window. openJoke sets it on every open, so code
// that asks the application for its window gets the window the screen is in.
class AppDelegate : public kit::ApplicationDelegate {
 public:
  std::shared_ptr<kit::Window> appWindow;
  std::shared_ptr<kit::Window> window() const override { return appWindow; }
};

// Turns each list callback into text such as "up 3", so a test compares the whole call sequence
// with one vector.
struct ListRecorder : DetailViewControllerDelegate {
  std::vector<std::string> calls;
  void didUp(int index) override { calls.push_back("up " + std::to_string(index)); }
  void didDown(int index) override { calls.push_back("down " + std::to_string(index)); }
  void didShare(int index) override { calls.push_back("share " + std::to_string(index)); }
};

class DetailActionsTest : public DetailScreenTest {
 protected:
  // Opens an item of type "2" and hooks in the app delegate and the list recorder before the
  // detail answer loads, so callbacks from that point on are recorded.
  void openJoke(const kit::Json& item) {
    open("2");
    appDelegate->appWindow = window;
    kit::Application::shared().setDelegate(appDelegate);
    screen->setDelegate(list);
    load(detailAnswer("2", item, comments(1, 2)));
  }
  std::shared_ptr<kit::View> rootView() { return window; }
  // Waits half a second of touch time before the tap. advance(0) then runs what the tap queued
  // without moving the manual clock.
  void tapButton(const std::shared_ptr<kit::Button>& button) {
    touch.wait(0.5);
    touch.tap(*button);
    home.advance(0);
  }
  // The sheet needs slideSeconds to slide in before its items can be hit, and the same again to
  // slide out after the tap. A tag that is missing fails the test instead of passing without a
  // tap.
  void tapTarget(long index) {
    home.advance(VexActivity::slideSeconds);
    for (const auto& item : findAll<VexActivityItem>(rootView())) {
      if (item->tag() == index) {
        touch.tap(*item);
        home.advance(0);
        home.advance(VexActivity::slideSeconds);
        home.advance(0);
        return;
      }
    }
    FAIL() << "no share target " << index;
  }
  // Gives -1 when no popup card is presented, so tests write "no card" as -1.
  int cardType() {
    auto card = std::dynamic_pointer_cast<PavoPopupViewController>(
        kit::PopupPresenter::popupViewController(screen));
    return card ? card->PopupViewType() : -1;
  }
  // The extra 0.05 s lets a fade that started at this moment finish.
  void settleCards() { home.advance(kit::PopupPresenter::fadeDuration + 0.05); }

  std::shared_ptr<AppDelegate> appDelegate = std::make_shared<AppDelegate>();
  std::shared_ptr<ListRecorder> list = std::make_shared<ListRecorder>();
};

// --- Likes and dislikes ---

TEST_F(DetailActionsTest, LikeAndDislikeToggleCountsFlagsAndTellTheListByRow) {
  // Each case holds the starting flags, the button tapped, the titles and selected states expected
  // on both buttons, the API path and the call the list should hear.
  struct Case {
    int isUp, isDown;
    bool like;
    const char* up;
    const char* down;
    bool upOn, downOn;
    const char* path;
    const char* told;
  };
  // The record starts at 11 ups and 12 downs. Liking from a dislike undoes it (12 → 11) and adds
  // the like (11 → 12). With both flags set, a like undoes the dislike (12 → 11) and then toggles
  // its own like off (11 → 10).
  const Case cases[] = {
      {0, 0, true, "12", "12", true, false, "/Info/Like", "up 3"},
      {1, 0, true, "10", "12", false, false, "/Info/Like", "up 3"},
      {0, 1, true, "12", "11", true, false, "/Info/Like", "up 3"},
      {0, 0, false, "11", "13", false, true, "/Info/Bad", "down 3"},
      {1, 0, false, "10", "13", false, true, "/Info/Bad", "down 3"},
      {0, 1, false, "11", "11", false, false, "/Info/Bad", "down 3"},
      // Both flags from the server: the other mark is undone first, then the own one toggles
      // off, so either button leaves neither (a list would keep the other mark).
      {1, 1, true, "10", "11", false, false, "/Info/Like", "up 3"},
      {1, 1, false, "10", "11", false, false, "/Info/Bad", "down 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.like ? "like" : "dislike") + " from " + std::to_string(c.isUp) +
                 std::to_string(c.isDown));
    kit::Json item = record("2");
    item["Para_ID"] = 42;
    item["propIsUp"] = c.isUp;
    item["propIsDown"] = c.isDown;
    list->calls.clear();
    openJoke(item);
    net.clearRequests();
    // Each case taps exactly one button on a freshly opened screen, with the recorded requests
    // cleared after loading.
    tapButton(c.like ? part<kit::Button>(DetailActionBar::kLikeButton)
                     : part<kit::Button>(DetailActionBar::kDislikeButton));

    EXPECT_EQ(
        part<kit::Button>(DetailActionBar::kLikeButton)->titleForState(kit::ControlStateNormal),
        c.up);
    EXPECT_EQ(
        part<kit::Button>(DetailActionBar::kDislikeButton)->titleForState(kit::ControlStateNormal),
        c.down);
    EXPECT_EQ(part<kit::Button>(DetailActionBar::kLikeButton)->isSelected(), c.upOn);
    EXPECT_EQ(part<kit::Button>(DetailActionBar::kDislikeButton)->isSelected(), c.downOn);
    // The screen's record must hold the same counts and flags as the buttons show.
    EXPECT_EQ(kit::describe(screen->messagedict(), "Para_UpCount"), c.up);
    EXPECT_EQ(kit::describe(screen->messagedict(), "Para_DownCount"), c.down);
    EXPECT_EQ(kit::intValue(screen->messagedict(), "propIsUp"), c.upOn ? 1 : 0);
    EXPECT_EQ(kit::intValue(screen->messagedict(), "propIsDown"), c.downOn ? 1 : 0);
    // Avatars load on the image loader's threads and may be asked for at any time: only the
    // requests to the API count here.
    std::vector<kit::testing::FakeTransport::Recorded> asked;
    // Collects the URLs only for the failure message, so a wrong count shows what was sent.
    std::string urls;
    for (const auto& r : net.requests()) {
      // Image requests go to the image host, which is told apart by URL prefix.
      if (r.url.rfind("http://img.test/", 0) == 0) continue;
      asked.push_back(r);
      urls += " " + r.url;
    }
    // Exactly one API request per tap, carrying the item's Para_ID as id and the page type.
    ASSERT_EQ(asked.size(), 1u) << urls;
    EXPECT_EQ(asked[0].path, c.path);
    EXPECT_EQ(asked[0].formValue("id"), "42");
    EXPECT_EQ(asked[0].formValue("type"), "2");
    EXPECT_TRUE(asked[0].sendOnce) << "a dropped connection must not send it again";
    EXPECT_EQ(list->calls, std::vector<std::string>{c.told});
  }
}

// The record says liked but counts 0. Undoing the like leaves the title at 0 rather than going
// below it.
TEST_F(DetailActionsTest, AnUndoneLikeOfACountAlreadyAtZeroStaysAtZero) {
  kit::Json item = record("2");
  item["Para_UpCount"] = 0;
  openJoke(item);  // liked, yet counted 0 by the server
  tapButton(part<kit::Button>(DetailActionBar::kLikeButton));
  EXPECT_EQ(part<kit::Button>(DetailActionBar::kLikeButton)->titleForState(kit::ControlStateNormal),
            "0");
  EXPECT_FALSE(part<kit::Button>(DetailActionBar::kLikeButton)->isSelected());
}

// One above 2147483647 is shown as 2147483648, so the counts do not wrap at the top of a 32-bit
// int. The comment's count arrives as a string and must take the same step.
TEST_F(DetailActionsTest, CountsAtTheTopOfIntTakeALikeOfTheItemAndOfAComment) {
  kit::Json item = record("2");
  item["Para_UpCount"] = 2147483647;
  item["propIsUp"] = 0;
  open("2");
  kit::Json list = comments(1, 1);
  list[0]["Comm_UpCount"] = "2147483647";
  load(detailAnswer("2", item, list));

  tapButton(part<kit::Button>(DetailActionBar::kLikeButton));
  EXPECT_EQ(part<kit::Button>(DetailActionBar::kLikeButton)->titleForState(kit::ControlStateNormal),
            "2147483648");
  EXPECT_TRUE(part<kit::Button>(DetailActionBar::kLikeButton)->isSelected());

  ASSERT_EQ(rows().size(), 1u);
  tapButton(rows()[0]->clickBtn());
  // Lays the table out again to check that the like re-rendered the same single row rather than
  // adding or losing one.
  window->layoutPass();
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0]->clickBtn()->titleForState(kit::ControlStateNormal), "2147483648");
  EXPECT_TRUE(rows()[0]->clickBtn()->isSelected());
}

// --- Shares ---

TEST_F(DetailActionsTest, TheSheetCountsAsItOpensAndTheListHearsOfTheFirstCount) {
  kit::UserDefaults::standard().setString("shareDomain", "share.test");
  kit::Json item = record("2");
  item["Para_ID"] = 42;
  openJoke(item);
  // The count answer is "y", the answer that lets the screen update.
  net.respondJson("POST", "/Info/UpdateShareCount", {{"Status", "y"}});

  // Opened and cancelled: counted all the same, once.
  tapButton(part<kit::Button>(DetailActionBar::kShareButton));
  home.advance(VexActivity::slideSeconds);
  // The sheet is cancelled without choosing a target, yet the request already went when it opened.
  tapButton(buttonTitled(rootView(), "取消"));
  home.advance(VexActivity::slideSeconds);
  ASSERT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 1u);
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount")[0].formValue("id"), "42");
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount")[0].formValue("type"), "2");
  // The title goes from the record's 14 to 15 and the button turns selected, while the record
  // below keeps 14 and propIsShare false.
  EXPECT_TRUE(part<kit::Button>(DetailActionBar::kShareButton)->isSelected());
  EXPECT_EQ(
      part<kit::Button>(DetailActionBar::kShareButton)->titleForState(kit::ControlStateNormal),
      "15");
  EXPECT_EQ(inputBar()->countLab()->text(), "15");
  EXPECT_EQ(list->calls, std::vector<std::string>{"share 3"});
  // The item's record keeps what the server sent.
  EXPECT_EQ(kit::intValue(screen->messagedict(), "Para_ShareCount"), 14);
  EXPECT_FALSE(kit::boolValue(screen->messagedict(), "propIsShare"));

  // A share to a target counts nothing more; whatever its result.
  for (const char* result : {"cancel", "success"}) {
    kit::Configuration::shared().set("share_result", result);
    tapButton(part<kit::Button>(DetailActionBar::kShareButton));
    tapTarget(0);
  }
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 3u) << "one per sheet";

  // From the comment bar's button: counted again by the server, no second change here.
  tapButton(inputBar()->shareBtn());
  tapTarget(5);
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 4u);
  EXPECT_EQ(
      part<kit::Button>(DetailActionBar::kShareButton)->titleForState(kit::ControlStateNormal),
      "15");
  EXPECT_EQ(list->calls, std::vector<std::string>{"share 3"});
}

// The thumbnail over the limit is shrunk by the first share to a target and kept shrunk: a later
// sheet shares the same bytes instead of shrinking the picture again.
TEST_F(DetailActionsTest, TheShrunkThumbnailStaysForLaterShares) {
  kit::UserDefaults::standard().setString("shareDomain", "share.test");
  // A fixed seed and random colours in 2 by 2 blocks make a PNG that compresses poorly. The
  // assertion below checks that it is over the thumbnail limit.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> channel(0, 1);
  kit::ImageContext context({200, 200}, true, 1);
  for (int y = 0; y < 200; y += 2) {
    for (int x = 0; x < 200; x += 2) {
      context.context().setFillColor({channel(random), channel(random), channel(random), 1});
      context.context().fillRect({static_cast<double>(x), static_cast<double>(y), 2, 2});
    }
  }
  const std::string picture = kit::PNGRepresentation(context.image()).value();
  ASSERT_GT(picture.size(), ShareThumbnail::kMaxBytes);
  kit::testing::FakeTransport::Answer logo;
  logo.body = picture;
  logo.contentType = "image/png";
  // The screen fetches this logo as its share image, so the wait below ends only once these bytes
  // have arrived.
  net.respond("GET", "/images/jokeslogo.png", logo);
  openJoke(record("2"));
  // Each turn advances the manual clock by zero, and the wait gives up after 10 units of real
  // time.
  ASSERT_TRUE(kit::RunLoop::main().runUntil(
      [&] {
        home.advance(0);
        return screen->shareImageData().has_value();
      },
      10));
  ASSERT_EQ(*screen->shareImageData(), picture);

  tapButton(part<kit::Button>(DetailActionBar::kShareButton));
  tapTarget(0);
  ASSERT_TRUE(screen->shareImageData());
  // Copied, so the comparison after the second share is against the bytes from the first.
  const std::string shrunk = *screen->shareImageData();
  EXPECT_LE(shrunk.size(), ShareThumbnail::kMaxBytes);
  tapButton(part<kit::Button>(DetailActionBar::kShareButton));
  tapTarget(1);
  EXPECT_EQ(*screen->shareImageData(), shrunk) << "not shrunk again";
}

TEST_F(DetailActionsTest, ACountAnswerOtherThanYesChangesNothing) {
  kit::UserDefaults::standard().setString("shareDomain", "share.test");
  openJoke(record("2"));
  // Any status other than "y" leaves the button unselected and the list unaware, though the one
  // request is still sent.
  net.respondJson("POST", "/Info/UpdateShareCount", {{"Status", "n"}});
  tapButton(part<kit::Button>(DetailActionBar::kShareButton));
  tapTarget(0);
  EXPECT_EQ(net.requestsTo("/Info/UpdateShareCount").size(), 1u);
  EXPECT_FALSE(part<kit::Button>(DetailActionBar::kShareButton)->isSelected());
  EXPECT_TRUE(list->calls.empty());
}

// --- Reports ---

TEST_F(DetailActionsTest, ASignedOutReportShowsTheLoginCardAndSendsNothing) {
  // With no signIn, the report button brings the login card instead of the report card.
  openJoke(record("2"));
  tapButton(part<kit::Button>(DetailHeader::kReportButton));
  settleCards();
  EXPECT_EQ(cardType(), PopupViewTypeLogin);
  EXPECT_TRUE(net.requestsTo("/Info/Report").empty());
}

TEST_F(DetailActionsTest, TheItemReportSendsItsIdTypeAndTheFirstReasonAndShowsTheAnswer) {
  signIn();
  openJoke(record("2"));
  net.respondJson("POST", "/Info/Report", {{"Status", "y"}, {"Info", "举报成功"}});
  // Submitting without choosing a reason sends rid 1. The answer's Info and the named image go to
  // a toast, and the card closes.
  tapButton(part<kit::Button>(DetailHeader::kReportButton));
  settleCards();
  ASSERT_EQ(cardType(), PopupViewTypeReport);
  auto submit = buttonTitled(screen->card()->view(), "提交");
  ASSERT_TRUE(submit);
  tapButton(submit);
  settleCards();
  ASSERT_EQ(net.requestsTo("/Info/Report").size(), 1u);
  const auto sent = net.requestsTo("/Info/Report")[0];
  EXPECT_EQ(sent.formValue("id"), "42");
  EXPECT_EQ(sent.formValue("type"), "2");
  EXPECT_EQ(sent.formValue("rid"), "1");
  EXPECT_EQ(kit::Toast::history().back().message, "举报成功");
  EXPECT_EQ(kit::Toast::history().back().imageName, "picker_alert_sigh");
  EXPECT_EQ(cardType(), -1);
}

// Reasons 1 to 6 are picked through the card's delegate. A refusing answer shows the server's Info
// text.
TEST_F(DetailActionsTest, EveryReasonIsSentAsItsNumberAndAFailureSaysSo) {
  signIn();
  openJoke(record("2"));
  net.respondJson("POST", "/Info/Report", {{"Status", "n"}, {"Info", "已举报过"}});
  for (int reason = 1; reason <= 6; ++reason) {
    tapButton(part<kit::Button>(DetailHeader::kReportButton));
    screen->card()->delegate()->didSelectedIndex(reason);
    home.advance(0);
    EXPECT_EQ(net.lastRequest("/Info/Report")->formValue("rid"), std::to_string(reason));
    EXPECT_EQ(kit::Toast::lastMessage(), "已举报过");
  }
  // A transport failure has no server text, so the screen's own failure message is shown instead.
  net.fail("POST", "/Info/Report", -1009);
  // The card shown for the last reason is reused for this pick.
  screen->card()->delegate()->didSelectedIndex(2);
  home.advance(0);
  EXPECT_EQ(kit::Toast::lastMessage(), "举报失败");
}

TEST_F(DetailActionsTest, ACommentReportSendsTheCommentIdWithThePageType) {
  signIn();
  openJoke(record("2"));
  net.respondJson("POST", "/Info/Report", {{"Status", "y"}, {"Info", "ok"}});
  // Row 1's pop button opens the comment menu. Its report entry leads to the same report card.
  auto row = rows().at(1);
  tapButton(row->popBtn());
  auto menus = findAll<CommentMenuView>(rootView());
  ASSERT_EQ(menus.size(), 1u);
  auto report = buttonTitled(menus[0], "举报");
  ASSERT_TRUE(report);
  tapButton(report);
  settleCards();
  ASSERT_EQ(cardType(), PopupViewTypeReport);
  screen->card()->delegate()->didSelectedIndex(4);
  home.advance(0);
  const auto sent = *net.lastRequest("/Info/Report");
  // The id is the comment's Comm_ID, not the item's, while type stays the page's "2".
  EXPECT_EQ(sent.formValue("id"), kit::describe((*screen->commentArray())[1], "Comm_ID"));
  EXPECT_EQ(sent.formValue("type"), "2");
  EXPECT_EQ(sent.formValue("rid"), "4");
}

// --- Sign-in ---

TEST_F(DetailActionsTest, TheRegistrationAndResetScreensBringTheirCards) {
  // One card delegate serves as both the registration and the reset delegate. Each case casts it
  // to the role it acts in.
  openJoke(record("2"));
  struct Case {
    const char* what;
    bool isGet;
    // What the registration or reset screen tells the card's sign-in flow.
    std::function<void(RegisterViewControllerDelegate&, ForgetKeyViewControllerDelegate&)> act;
    int card;
  };
  const Case cases[] = {
      {"registered, reward not taken", false,
       [](RegisterViewControllerDelegate& s, ForgetKeyViewControllerDelegate&) {
         s.registerAccountWithBalance("1", "0");
       },
       PopupViewTypeCashPacket},
      {"registered, reward taken", true,
       [](RegisterViewControllerDelegate& s, ForgetKeyViewControllerDelegate&) {
         s.registerAccountWithBalance("1", "0");
       },
       -1},
      {"left registration", false,
       [](RegisterViewControllerDelegate& s, ForgetKeyViewControllerDelegate&) { s.nologin(); },
       PopupViewTypeLogin},
      {"left reset", false,
       [](RegisterViewControllerDelegate&, ForgetKeyViewControllerDelegate& s) {
         s.cancelChangePassword();
       },
       PopupViewTypePhoneLogin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->showLoginViewController();
    settleCards();
    // Set before the flow acts, so each case decides by its own reward flag: not taken brings the
    // cash card, taken brings no card.
    kit::UserDefaults::standard().setBool(MemberSession::kIsGet, c.isGet);
    auto flow = screen->card()->delegate();
    c.act(*std::dynamic_pointer_cast<RegisterViewControllerDelegate>(flow),
          *std::dynamic_pointer_cast<ForgetKeyViewControllerDelegate>(flow));
    settleCards();
    EXPECT_EQ(cardType(), c.card);
  }
}

// Each pass starts signed out with a stored name. A successful answer stores ID 77 but leaves the
// name alone.
TEST_F(DetailActionsTest, PhoneSignInWritesTheSessionButNotTheNameAndPostsRefreshOnce) {
  for (bool isGet : {false, true}) {
    SCOPED_TRACE(isGet ? "reward taken" : "reward not taken");
    kit::UserDefaults::standard().setBool(MemberSession::kLogin, false);
    kit::UserDefaults::standard().setBool(MemberSession::kIsGet, isGet);
    kit::UserDefaults::standard().setString(MemberSession::kName, "老会员");
    openJoke(record("2"));
    int refreshes = 0;
    // The observer counts refresh notifications, so a second post in one sign-in would show as 2.
    auto token = kit::NotificationCenter::defaultCenter().addObserver(
        MemberSession::kRefreshNotification, [&](const kit::Notification&) { ++refreshes; });
    net.respondJson("POST", "/Login/MobileLogin",
                    {{"Status", "y"},
                     {"Info", "登录成功"},
                     {"ID", 77},
                     {"Balance", "1.5"},
                     {"InviteCount", 2}});
    tapButton(part<kit::Button>(DetailHeader::kReportButton));
    settleCards();
    ASSERT_EQ(cardType(), PopupViewTypeLogin);
    // Calls the card delegate's phone sign-in directly with the number and password that should be
    // sent as phone and pwd.
    screen->card()->delegate()->fastlogin(*screen->card(), "13800000000", "secret");
    home.advance(0);
    settleCards();
    EXPECT_TRUE(MemberSession::isLoggedIn());
    EXPECT_EQ(MemberSession::memberID(), "77");
    EXPECT_EQ(MemberSession::name(), "老会员");
    EXPECT_EQ(kit::Toast::lastMessage(), "登录成功");
    EXPECT_EQ(cardType(), isGet ? -1 : PopupViewTypeCashPacket);
    EXPECT_EQ(refreshes, 1);
    const auto sent = *net.lastRequest("/Login/MobileLogin");
    EXPECT_EQ(sent.formValue("phone"), "13800000000");
    EXPECT_EQ(sent.formValue("pwd"), "secret");
  }
}

TEST_F(DetailActionsTest, ARefusedPhoneSignInShowsTheAnswerAndKeepsTheCard) {
  openJoke(record("2"));
  net.respondJson("POST", "/Login/MobileLogin", {{"Status", "n"}, {"Info", "密码错误"}});
  screen->showLoginViewController();
  settleCards();
  screen->card()->delegate()->fastlogin(*screen->card(), "13800000000", "wrong");
  home.advance(0);
  // A refusing answer shows its Info, keeps the member signed out and leaves the login card up.
  settleCards();
  EXPECT_FALSE(MemberSession::isLoggedIn());
  EXPECT_EQ(kit::Toast::lastMessage(), "密码错误");
  EXPECT_EQ(cardType(), PopupViewTypeLogin);

  // A timeout failure shows the screen's own timeout message instead.
  net.fail("POST", "/Login/MobileLogin", -1001);
  screen->card()->delegate()->fastlogin(*screen->card(), "13800000000", "wrong");
  home.advance(0);
  EXPECT_EQ(kit::Toast::lastMessage(), " >_< 登录请求超时");
}

TEST_F(DetailActionsTest, WeChatSignInSendsTheNineFieldsAndForgetsTheAuthorisation) {
  openJoke(record("2"));
  net.respondJson("POST", "/Login/App",
                  {{"Status", "y"}, {"ID", 9}, {"Balance", "0"}, {"InviteCount", 0}});
  // While WeChat reports as not installed, the sign-in sends nothing.
  kit::Configuration::shared().set("wechat_installed", "false");
  screen->showLoginViewController();
  settleCards();
  screen->card()->delegate()->wexinlogin(*screen->card());
  home.advance(0);
  EXPECT_TRUE(net.requestsTo("/Login/App").empty());

  kit::Configuration::shared().set("wechat_installed", "true");
  screen->card()->delegate()->wexinlogin(*screen->card());
  home.advance(0);
  // Two turns run before the request is checked.
  home.advance(0);
  ASSERT_EQ(net.requestsTo("/Login/App").size(), 1u);
  const auto sent = net.requestsTo("/Login/App")[0];
  std::vector<std::string> names;
  for (const auto& field : sent.form) names.push_back(field.first);
  // The form must carry exactly these nine fields in this order, with key set to the manager's
  // date string.
  EXPECT_EQ(names, (std::vector<std::string>{"openid", "unionid", "key", "terminalid", "nickname",
                                             "icon", "by", "reurl", "TerminalType"}));
  EXPECT_EQ(sent.formValue("key"), MirthlyManager::dateString());
  EXPECT_FALSE(kit::ShareService::shared().isWeChatAuthorized());
  EXPECT_TRUE(MemberSession::isLoggedIn());
}

// --- "More" menu and barrage ---

TEST_F(DetailActionsTest, TheMenuSwitchesTheBarrageAndSharesOnce) {
  kit::UserDefaults::standard().setBool(MemberSession::kBarrage, true);
  openJoke(record("2"));
  ASSERT_TRUE(barrage());
  auto more = screen->navigationItem()->rightBarButtonItems().back()->customView();
  auto openMenu = [&]() -> std::shared_ptr<ZoltMenu> {
    tapButton(std::static_pointer_cast<kit::Button>(more));
    auto menus = findAll<ZoltMenu>(rootView());
    return menus.empty() ? nullptr : menus.back();
  };
  auto menu = openMenu();
  ASSERT_TRUE(menu);
  // The panel sits at x = 375 − 115 = 260. It holds two 44-point items with a 1-point separator
  // between them: 44 + 1 + 44 = 89.
  const double W = 375;
  EXPECT_EQ(menu->bgView()->frame(), kit::Rect(W - 115, 74, 100, 89));
  auto items = findAll<kit::Button>(menu->bgView());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->titleForState(kit::ControlStateNormal), "弹幕");
  EXPECT_EQ(items[1]->titleForState(kit::ControlStateNormal), "分享");
  EXPECT_EQ(items[0]->frame(), kit::Rect(0, 0, 100, 44));
  EXPECT_EQ(items[1]->frame(), kit::Rect(0, 45, 100, 44));
  EXPECT_TRUE(items[0]->isSelected());

  // Outside the panel, and on the separator: closes, changes nothing.
  touch.wait(0.5);
  // A tap outside the panel closes the menu and leaves the stored barrage flag and the barrage as
  // they were.
  touch.tap({20, 400});
  home.advance(ZoltMenu::kCloseSeconds + 0.05);
  EXPECT_FALSE(menu->superview());
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(MemberSession::kBarrage));
  EXPECT_TRUE(barrage());
  menu = openMenu();
  touch.wait(0.5);
  // x = W − 65 is the panel's middle, and y = 74 + 44.5 falls in the 1-point separator between the
  // items.
  touch.tap({W - 65, 74 + 44.5});
  home.advance(ZoltMenu::kCloseSeconds + 0.05);
  EXPECT_FALSE(menu->superview());
  EXPECT_TRUE(barrage());

  // The switch off: stored, the barrage gone with its bubbles.
  menu = openMenu();
  // The first item switches the barrage off. The flag is stored false, and no barrage view stays
  // in the window.
  tapButton(findAll<kit::Button>(menu->bgView())[0]);
  home.advance(ZoltMenu::kCloseSeconds + 0.05);
  EXPECT_FALSE(menu->superview());
  EXPECT_FALSE(kit::UserDefaults::standard().boolForKey(MemberSession::kBarrage));
  EXPECT_FALSE(barrage());
  EXPECT_TRUE(findAll<KeelBarrageView>(rootView()).empty());
  menu = openMenu();
  EXPECT_FALSE(findAll<kit::Button>(menu->bgView())[0]->isSelected());

  // Share: one sheet, one closed menu.
  tapButton(findAll<kit::Button>(menu->bgView())[1]);
  home.advance(ZoltMenu::kCloseSeconds + 0.05);
  EXPECT_FALSE(menu->superview());
  EXPECT_EQ(findAll<VexActivity>(rootView()).size(), 1u);
}

TEST_F(DetailActionsTest, TapsPassThroughTheBarrageAndItEndsWithTheScreen) {
  kit::UserDefaults::standard().setBool(MemberSession::kBarrage, true);
  openJoke(record("2"));
  // Two seconds let the barrage put up its first bubble.
  home.advance(2.0);
  auto barrage = this->barrage();
  ASSERT_TRUE(barrage);
  EXPECT_EQ(barrage->subviews().size(), 1u);
  // The dislike button lies under the barrage, and its selection shows the tap passed through the
  // barrage.
  tapButton(part<kit::Button>(DetailActionBar::kDislikeButton));
  EXPECT_TRUE(part<kit::Button>(DetailActionBar::kDislikeButton)->isSelected());

  // The test's own strong pointer is dropped first, so expiry after the pop shows that nothing
  // else kept the barrage.
  std::weak_ptr<KeelBarrageView> gone = barrage;
  barrage.reset();
  nav->popViewControllerAnimated(false);
  screen.reset();
  home.advance(1);
  EXPECT_TRUE(gone.expired());
}

// --- The picture ---

TEST_F(DetailActionsTest, OnlyALongPictureOpensThePhotoViewerOnTheItem) {
  GlimPhotoBrowser::registerAsOpener();
  struct Case {
    double height;
    bool opens;
  };
  // A 300 by 150 picture must not open the viewer, while a 300 by 1500 one must.
  for (const Case& c : {Case{150, false}, Case{1500, true}}) {
    SCOPED_TRACE("a 300 × " + std::to_string(int(c.height)) + " picture");
    kit::Json item = record("1");
    item["Img_Height"] = c.height;
    open("1");
    appDelegate->appWindow = window;
    kit::Application::shared().setDelegate(appDelegate);
    load(detailAnswer("1", item, comments(1, 1)));
    // The part of the picture on screen, below the navigation bar.
    const kit::Rect shown =
        part<kit::ImageView>(DetailHeader::kPicture)
            ->convertRectTo(part<kit::ImageView>(DetailHeader::kPicture)->bounds(), nullptr)
            .intersection({0, 64, 375, 500});
    ASSERT_FALSE(shown.isEmpty());
    touch.wait(0.5);
    touch.tap(shown.center());
    touch.wait(0.5);
    const auto viewers = findAll<GlimPhotoBrowser>(rootView());
    ASSERT_EQ(viewers.size(), c.opens ? 1u : 0u);
    if (!c.opens) continue;
    // Its caption and share count are the item's.
    bool caption = false, count = false;
    // The viewer's caption and its share count must match the item's record.
    for (const auto& label : findAll<kit::Label>(viewers[0]))
      caption = caption || label->text() == "正文";
    for (const auto& button : findAll<kit::Button>(viewers[0]))
      count = count || button->currentTitle() == "14";
    EXPECT_TRUE(caption);
    EXPECT_TRUE(count);
    // The viewer is closed before the next open.
    viewers[0]->back();
    touch.wait(0.5);
  }
}

}  // namespace
}  // namespace mirthly::detailtest
