// Comment rows, paging, writing, replying, the comment menu and comment likes, driven by touches.

#include <optional>

#include <nlohmann/json.hpp>
#include "DetailTestSupport.h"

#include "kit/controls/Toast.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpError.h"
#include "kit/ui/ScrollView.h"

namespace mirthly::detailtest {
namespace {

class DetailCommentsTest : public DetailScreenTest {
 protected:
  // Drags the list up until its end shows, then lets the footer start its load.
  void scrollToEnd() {
    auto& t = table();
    // The offset is clamped at 0 for content shorter than the view. For example, content 900 high
    // in bounds 603 high gives an offset of 297, the last screenful.
    t.setContentOffset({0, std::max(0.0, t.contentSize().height - t.bounds().height())});
    window->layoutPass();
    // Dragging upward by 120 from the bottom pulls past the end, which is what starts the footer's
    // load.
    touch.drag({187, 400}, {0, -120}, 0.2);
    // The 1.5 seconds let the footer's request go out and be answered. The zero advance then
    // delivers queued results before layout.
    home.advance(1.5);
    home.advance(0);
    window->layoutPass();
  }
  std::vector<std::string> pids() {
    std::vector<std::string> out;
    for (const auto& r : net.requestsTo("/Info/GetCommentList"))
      out.push_back(r.formValue("pid").value_or("-"));
    return out;
  }
  void pullDown(const kit::Json& answer) {
    // Three seconds first let any earlier header text slide away, so a new pull-down can start.
    home.advance(3);
    // The answer goes to the detail path of the screen's own type before the pull starts.
    net.respondJson("POST", std::string(kindOf(type_).detailPath), answer);
    TableViewPullRefresh::startPullDownAnimate(table());
    home.advance(0.8);
    home.advance(0);
    window->layoutPass();
  }
  void typeComment(const std::string& text) {
    touch.wait(0.5);  // not a second tap of the last one
    touch.tap(*inputBar()->textView());
    touch.typeText(text);
  }
  // The like button or menu button of the row showing comment `text`.
  std::shared_ptr<CommentTableViewCell> rowOf(const std::string& text) {
    // Each index whose comment matches is scrolled into view so that its cell exists. The second
    // loop then finds a visible cell by label text.
    const auto& list = *screen->commentArray();
    for (size_t i = 0; i < list.size(); ++i) {
      if (kit::describe(list[i], "Comm_Content") == text) showRow(static_cast<long>(i));
    }
    for (const auto& row : rows()) {
      if (row->contentLabel()->text() == text) return row;
    }
    // A null result means no visible row shows that text, so callers assert on it or would
    // dereference null.
    return nullptr;
  }
};

TEST_F(DetailCommentsTest, SectionHeaderAndFooterFollowTheFirstPage) {
  open("2");
  // The header height is returned through an out parameter. Starting at -1 makes a call that
  // writes nothing fail the check.
  double height = -1;
  table().tableDelegate()->heightForHeaderInSection(table(), 0, height);
  EXPECT_EQ(height, 0);

  // An empty comment list gives a 50-point section header and a 150-point footer holding the
  // empty-list label as a direct child.
  load(detailAnswer("2", record("2"), kit::Json::array()));
  table().tableDelegate()->heightForHeaderInSection(table(), 0, height);
  EXPECT_EQ(height, 50);
  ASSERT_TRUE(table().tableFooterView());
  EXPECT_EQ(table().tableFooterView()->frame().height(), 150);
  const auto& footer = table().tableFooterView();
  EXPECT_TRUE(footer->findDescendant<kit::Label>([&](const kit::Label& label) {
    return label.superview() == footer && label.text() == "还没有人评论哦";
  }));

  pullDown(detailAnswer("2", record("2"), comments(1, 2)));
  // Once comments exist, the footer collapses to zero height.
  EXPECT_EQ(table().tableFooterView()->frame().height(), 0);
}

TEST_F(DetailCommentsTest, PagesRunToAllCommentsShownAndStartAgainAfterAPullDown) {
  openLoaded("1", record("1"), comments(1, 10));
  // The first page came with the detail answer, so the first list request asks for pid 2 and
  // appends c11 to c15 to the ten comments.
  net.respondJson("POST", "/Info/GetCommentList", pageAnswer(comments(11, 5)));
  scrollToEnd();
  EXPECT_EQ(pids(), std::vector<std::string>{"2"});
  EXPECT_EQ(commentTexts().size(), 15u);
  EXPECT_EQ(commentTexts().back(), "c15");
  auto page = net.lastRequest("/Info/GetCommentList");
  EXPECT_EQ(page->formValue("id"), "42");
  EXPECT_EQ(page->formValue("type"), "1");
  // List requests carry an empty User-Agent, unlike detail requests and comment posts, which carry
  // one.
  EXPECT_EQ(page->header("User-Agent"), "");

  net.respondJson("POST", "/Info/GetCommentList", pageAnswer(kit::Json::array()));
  scrollToEnd();
  // An empty page ends the paging: the footer says all comments are shown, and the index stays at
  // 3.
  EXPECT_EQ(pids(), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(footerText(), "已显示全部评论");
  EXPECT_EQ(screen->pageIndex(), 3);
  scrollToEnd();
  // A further scroll asks for no pid beyond 3.
  EXPECT_EQ(pids().back(), "3");

  pullDown(detailAnswer("1", record("1"), comments(1, 10)));
  scrollToEnd();
  // A pull-down restarts paging, so the next scroll asks for pid 2 again.
  EXPECT_EQ(pids().back(), "2");
}

TEST_F(DetailCommentsTest, APageAskedBeforeAPullDownIsDropped) {
  openLoaded("1", record("1"), comments(1, 10));
  kit::testing::FakeTransport::Answer late;
  late.body = pageAnswer(comments(11, 5)).dump();
  late.delay = 5;
  // The page answer is held back for 5 seconds, and only the first request gets it. The pull-down
  // below therefore finishes before the answer lands.
  net.respondOnce("POST", "/Info/GetCommentList", late);
  scrollToEnd();
  ASSERT_EQ(pids().size(), 1u);
  pullDown(detailAnswer("1", record("1"), comments(100, 2)));
  // Six seconds let the late page arrive. It is dropped: the list keeps only the pulled comments,
  // and the index is the one the pull set.
  home.advance(6);
  EXPECT_EQ(commentTexts(), (std::vector<std::string>{"c100", "c101"}));
  EXPECT_EQ(screen->pageIndex(), 2);
}

// A screen the member left goes even while a page of its comments is still asked for; and when the
// last reference to a screen sits in a closure the run loop drops, the screen's own timers cancel
// themselves through the loop as it goes, without a deadlock.
TEST_F(DetailCommentsTest, ALeftScreenGoesWithItsPageRequestPendingOrItsLastReferenceInTheLoop) {
  openLoaded("1", record("1"), comments(1, 10));
  kit::testing::FakeTransport::Answer late;
  late.body = pageAnswer(comments(11, 5)).dump();
  late.delay = 5;
  net.respondOnce("POST", "/Info/GetCommentList", late);
  scrollToEnd();
  ASSERT_EQ(pids().size(), 1u);
  std::weak_ptr<DetailViewController> gone = screen;
  nav->popViewControllerAnimated(false);
  // The test's own reference is released, so only the pending request could still keep the screen
  // alive.
  screen.reset();
  home.advance(0);
  EXPECT_TRUE(gone.expired()) << "the page request does not hold the screen";
  // The delayed answer then arrives after the screen is gone.
  home.advance(6);

  openLoaded("1", record("1"), comments(1, 10));
  gone = screen;
  // The posted closure captures the screen and becomes its last strong reference once the test
  // lets go.
  kit::RunLoop::main().post([last = screen] {});
  nav->popViewControllerAnimated(false);
  screen.reset();
  // The screen is still alive here only because the queued closure holds it.
  ASSERT_FALSE(gone.expired());
  kit::RunLoop::main().useManualClock();  // drops the task, and with it the screen
  EXPECT_TRUE(gone.expired());
}

TEST_F(DetailCommentsTest, PageFailuresEndTheFooter) {
  struct Case {
    std::optional<int> code;  // else answered with `body`
    std::string body;
    std::string tips;
  };
  // Only the timeout case shows a tip. Other error codes, an empty body and an HTML body end the
  // footer silently.
  const std::vector<Case> cases = {{kit::URLError::TimedOut, "", " >_< 请求超时"},
                                   {kit::URLError::BadServerResponse, "", ""},
                                   {std::nullopt, "", ""},
                                   {std::nullopt, "<html>busy</html>", ""}};
  for (const auto& [code, body, tips] : cases) {
    SCOPED_TRACE(code ? std::to_string(*code) : "answer \"" + body + "\"");
    openLoaded("1", record("1"), comments(1, 10));
    if (code) {
      // With a code the request fails at the transport; otherwise it gets `body` as an ordinary
      // answer.
      net.fail("POST", "/Info/GetCommentList", *code);
    } else {
      kit::testing::FakeTransport::Answer answer;
      answer.body = body;
      net.respond("POST", "/Info/GetCommentList", answer);
    }
    scrollToEnd();
    EXPECT_EQ(footerText(), tips);
    // A failed page does not advance the index; the next request asks for the same page.
    EXPECT_EQ(screen->pageIndex(), 2);
    // Ended: the next scroll asks again.
    const size_t asked = pids().size();
    net.respondJson("POST", "/Info/GetCommentList", pageAnswer(comments(11, 1)));
    scrollToEnd();
    // A new request after a failure shows the footer was ended rather than left loading.
    EXPECT_GT(pids().size(), asked);
  }
}

TEST_F(DetailCommentsTest, ACommentIsSentOnTheItemAndItsAnswerShown) {
  openLoaded("2", record("2"), comments(1, 2));
  typeComment("你好");
  touch.pressReturn();
  // While signed out, pressing return sends nothing, keeps the text and brings up the login card.
  EXPECT_FALSE(net.lastRequest("/Info/Comment")) << "signed out: nothing is sent";
  EXPECT_EQ(inputBar()->textView()->text(), "你好");
  // The login card asks the member to sign in; closed here.
  home.advance(0.4);
  ASSERT_TRUE(screen->card());
  EXPECT_EQ(screen->card()->PopupViewType(), PopupViewTypeLogin);
  screen->card()->delegate()->closeButtonClicked(*screen->card());
  home.advance(0.4);

  signIn();
  net.respondJson("POST", "/Info/Comment", {{"Status", "n"}, {"Info", "太快了"}});
  // Typing nothing focuses the bar and keeps the earlier text, which is then sent as it stands.
  typeComment("");
  ASSERT_EQ(window->firstResponder(), inputBar()->textView());
  touch.pressReturn();
  home.advance(0);
  auto sent = net.lastRequest("/Info/Comment");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->formValue("infoid"), "42");
  EXPECT_EQ(sent->formValue("infotype"), "2");
  EXPECT_EQ(sent->formValue("comment"), "你好");
  // A commid of "0" means the comment is on the item itself, not a reply.
  EXPECT_EQ(sent->formValue("commid"), "0");
  EXPECT_FALSE(sent->header("User-Agent").empty());
  // A refused comment shows a toast with the sigh image and the server's Info text.
  EXPECT_EQ(kit::Toast::history().back().imageName, "picker_alert_sigh");
  EXPECT_EQ(kit::Toast::lastMessage(), "太快了");
  // A refused comment sent again is the same text, without a newline per try.
  EXPECT_EQ(inputBar()->textView()->text(), "你好");

  net.respondJson("POST", "/Info/Comment", {{"Status", "y"}, {"Info", "评论成功"}});
  typeComment("");
  touch.pressReturn();
  home.advance(0);
  EXPECT_EQ(net.lastRequest("/Info/Comment")->formValue("comment"), "你好");
  EXPECT_EQ(kit::Toast::lastMessage(), "评论成功");
  EXPECT_EQ(kit::Toast::history().back().imageName, "");
  // An accepted comment shows its toast with no image and clears the bar.
  EXPECT_EQ(inputBar()->textView()->text(), "");

  net.fail("POST", "/Info/Comment", kit::URLError::TimedOut);
  typeComment("x");
  touch.pressReturn();
  home.advance(0);
  // A transport failure shows the fixed failure message, not any server text.
  EXPECT_EQ(kit::Toast::lastMessage(), "评论失败");
}

TEST_F(DetailCommentsTest, AReplyGoesToTheCommentAndShowsInTheListAfterThePull) {
  signIn();
  openLoaded("1", record("1"), comments(1, 2));
  auto row = rowOf("c2");
  ASSERT_TRUE(row);
  touch.tap(*row->popBtn());
  auto menu = commentMenu();
  ASSERT_TRUE(menu);
  // Being the last subview of the root view puts the menu above every other view.
  EXPECT_EQ(window->rootViewController()->view()->subviews().back(), menu)
      << "the menu lies over the whole screen";
  touch.tap(*buttonTitled(menu, "评论"));
  home.advance(0.3);
  // After choosing 评论 the menu has left the view tree.
  EXPECT_EQ(menu->superview(), nullptr);

  net.respondJson("POST", "/Info/Comment", {{"Status", "y"}, {"Info", "评论成功"}});
  // No tap on the bar precedes typing: after the menu choice, the typed text still reaches the
  // comment.
  touch.typeText("同意");
  touch.pressReturn();
  home.advance(0);
  auto sent = net.lastRequest("/Info/Comment");
  ASSERT_TRUE(sent);
  // The reply carries the id of comment 2, the one whose row was tapped, while infoid stays the
  // item's.
  EXPECT_EQ(sent->formValue("commid"), "2");
  EXPECT_EQ(sent->formValue("infoid"), "42");
  EXPECT_EQ(sent->formValue("comment"), "同意");

  // The reply shows with the next detail answer, where the server puts it: first.
  kit::Json list = comments(1, 2);
  // The reply is comment 3, quoting comment 2, put at the front as the server orders it.
  list.insert(list.begin(), comment(3, "同意", comment(2, "c2")));
  pullDown(detailAnswer("1", record("1"), list));
  ASSERT_FALSE(rows().empty());
  const auto& label = rows().front()->contentLabel();
  EXPECT_EQ(label->text(), "回复 m2 同意");
  ASSERT_TRUE(label->attributedText());
  // In "回复 m2 同意", character positions 3 and 4 are the name m2 and are grey, while position 6, the
  // reply text, is not.
  EXPECT_EQ(label->attributedText()->attributesAt(3).foregroundColor,
            kit::Color::fromRGB(125, 125, 125));
  EXPECT_EQ(label->attributedText()->attributesAt(4).foregroundColor,
            kit::Color::fromRGB(125, 125, 125));
  EXPECT_NE(label->attributedText()->attributesAt(6).foregroundColor,
            kit::Color::fromRGB(125, 125, 125));

  // Replied once: the next comment is on the item again.
  typeComment("再说");
  touch.pressReturn();
  home.advance(0);
  // A reply target lasts for one comment only; the next one goes back to commid "0".
  EXPECT_EQ(net.lastRequest("/Info/Comment")->formValue("commid"), "0");
}

TEST_F(DetailCommentsTest, AMenuLeftWithoutReplyLeavesTheItemAsTarget) {
  for (const bool reported : {false, true}) {
    SCOPED_TRACE(reported ? "举报 chosen" : "tapped outside");
    signIn();
    openLoaded("1", record("1"), comments(1, 2));
    touch.tap(*rowOf("c1")->popBtn());
    auto menu = commentMenu();
    ASSERT_TRUE(menu);
    if (reported) {
      // Choosing 举报 opens the reasons card, which is then closed without sending.
      touch.tap(*buttonTitled(menu, "举报"));  // the reasons card, closed unsent
      home.advance(0.4);
      ASSERT_TRUE(screen->card());
      screen->card()->delegate()->closeButtonClicked(*screen->card());
    } else {
      // A tap at (20, 640) falls outside the menu panel.
      touch.tap({20, 640});  // outside the panel
    }
    home.advance(0.4);
    EXPECT_FALSE(commentMenu());
    net.respondJson("POST", "/Info/Comment", {{"Status", "y"}, {"Info", "ok"}});
    typeComment("a");
    touch.pressReturn();
    home.advance(0);
    ASSERT_TRUE(net.lastRequest("/Info/Comment"));
    EXPECT_EQ(net.lastRequest("/Info/Comment")->formValue("commid"), "0");
    EXPECT_EQ(net.lastRequest("/Info/Comment")->formValue("infoid"), "42");
  }
}

TEST_F(DetailCommentsTest, LikingACommentTwiceReturnsItsCountAndSendsTwoSameRequests) {
  openLoaded("1", record("1"), comments(1, 2));
  touch.tap(*rowOf("c1")->clickBtn());
  home.advance(0);
  window->layoutPass();
  // The row is fetched again after each layout pass, because the cell showing c1 can change.
  EXPECT_EQ(rowOf("c1")->clickBtn()->titleForState(kit::ControlStateNormal), "4");
  EXPECT_TRUE(rowOf("c1")->clickBtn()->isSelected());
  touch.tap(*rowOf("c1")->clickBtn());
  home.advance(0);
  window->layoutPass();
  // The second tap undoes the like: the count returns from 4 to 3 and the button is no longer
  // selected.
  EXPECT_EQ(rowOf("c1")->clickBtn()->titleForState(kit::ControlStateNormal), "3");
  EXPECT_FALSE(rowOf("c1")->clickBtn()->isSelected());
  const auto likes = net.requestsTo("/Info/CommentUp");
  ASSERT_EQ(likes.size(), 2u);
  EXPECT_EQ(likes[0].formValue("id"), "1");
  // Both taps send an identical request with the comment's id; no separate unlike request is made.
  EXPECT_EQ(likes[1].formValue("id"), "1");
  EXPECT_FALSE(likes[0].header("User-Agent").empty());
}

TEST_F(DetailCommentsTest, TheBarRisesAboveTheKeyboardAndReturns) {
  openLoaded("2", record("2"), comments(1, 1));
  const auto& bar = inputBar();
  // The bar's bottom sits at the 667-point screen height less 64, which is 603.
  EXPECT_DOUBLE_EQ(bar->frame().maxY(), 667 - 64);
  touch.tap(*bar->textView());
  EXPECT_EQ(bar->transform(),
            kit::AffineTransform::makeTranslation(0, -kit::Window::keyboardHeight));
  const kit::Rect onScreen = bar->convertRectTo(bar->bounds(), window.get());
  // Converted to window coordinates, the bar's bottom rests exactly on the keyboard's top.
  EXPECT_DOUBLE_EQ(onScreen.maxY(), 667 - kit::Window::keyboardHeight);
  bar->textView()->resignFirstResponder();
  EXPECT_TRUE(bar->transform().isIdentity());

  // A keyboard that does not reach the bar moves nothing.
  EXPECT_FALSE(CommentInputBar::liftFor(603, 539, {0, 700, 375, 100}, 667));
  // A 216-high keyboard at y 451 reaches the 667 bottom, and the lift is its full height upward.
  EXPECT_EQ(CommentInputBar::liftFor(667, 603, {0, 451, 375, 216}, 667), -216);
}

TEST_F(DetailCommentsTest, TheBarStopsAt200UnitsWithWholeCharacters) {
  openLoaded("2", record("2"), comments(1, 1));
  const auto& text = inputBar()->textView();
  typeComment(std::string(199, 'a'));
  // The emoji takes two units, but with 199 used it still goes in whole rather than being cut in
  // half.
  touch.typeText("😀");  // room for one unit: the emoji goes in whole
  EXPECT_EQ(text->text(), std::string(199, 'a') + "😀");
  touch.typeText("b");  // past the limit: nothing more
  EXPECT_EQ(text->text(), std::string(199, 'a') + "😀");
  // One backward delete removes the whole emoji, leaving one unit of room, so only "b" of "bc"
  // fits.
  text->deleteBackward();
  touch.typeText("bc");
  EXPECT_EQ(text->text(), std::string(199, 'a') + "b");
  // The placeholder is emptied while the bar holds text.
  EXPECT_EQ(inputBar()->placeHolder()->text(), "");
}

TEST_F(DetailCommentsTest, TheCellularWarningShowsOncePerCellularPeriodForVideosOnly) {
  for (ContentKind::Id id : {ContentKind::Video, ContentKind::Picture}) {
    const std::string type(ContentKind::of(id).type);
    SCOPED_TRACE(type);
    kit::Reachability::setSimulatedStatus(kit::Reachability::NetworkStatus::ReachableViaWiFi);
    open(type);
    int shown = 0;
    std::shared_ptr<kit::AlertView> last;
    using S = kit::Reachability::NetworkStatus;
    for (S status :
         {S::ReachableViaWWAN, S::ReachableViaWWAN, S::ReachableViaWiFi, S::ReachableViaWWAN}) {
      kit::Reachability::setSimulatedStatus(status);
      home.advance(0);
      auto alerts = kit::AlertView::visibleAlerts();
      // An alert counts only when a new object sits at the back, so one alert seen across steps
      // counts once.
      if (!alerts.empty() && alerts.back() != last) {
        ++shown;
        last = alerts.back();
        EXPECT_EQ(last->title(), "您正使用移动网络");
      }
    }
    EXPECT_EQ(shown, id == ContentKind::Video ? 2 : 0);
    for (const auto& alert : kit::AlertView::visibleAlerts())
      alert->dismissWithClickedButtonIndex(0, false);
    // Clearing the simulated status keeps it from leaking into the next case or test.
    kit::Reachability::setSimulatedStatus(std::nullopt);
  }
}

}  // namespace
}  // namespace mirthly::detailtest
