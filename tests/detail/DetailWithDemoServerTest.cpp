// The detail screen against the demo content server over real HTTP: a joke's comments paged to
// their end, a comment and a reply by a signed-in member, where the reply shows, and an
// article's body with its picture in the header.

#include "DemoServerSupport.h"
#include "DetailTestSupport.h"
#include "common/ApiReply.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "detail/DetailActionBar.h"
#include "detail/DetailHeader.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/ScopedRequest.h"
#include "kit/services/PopupPresenter.h"
#include "kit/ui/Screen.h"

namespace mirthly::detailtest {
namespace {

class DetailWithDemoServerTest : public demotest::WithDemoServer<DetailScreenBase> {
 protected:
  bool waitFor(const std::function<bool()>& done) {
    return kit::RunLoop::main().runUntil(done, 10);
  }
  void appear() {
    home.advance(0.1);
    home.advance(0.8);
    ASSERT_TRUE(waitFor([&] { return headerText() == DetailViewController::kLoaded; }));
    window->layoutPass();
  }
  void signInAsDemoMember() {
    bool done = false;
    auto request = MirthlyRequest("/Login/MobileLogin")
                       .setForm({{"phone", "13800000001"}, {"pwd", "demo1234"}})
                       .send([&](const ApiReply& reply) { done = reply.isSuccess(); });
    ASSERT_TRUE(waitFor([&] { return done; }));
    signIn();
  }
  void send(const std::string& text) {
    const size_t before = kit::Toast::history().size();
    touch.wait(0.5);
    touch.tap(*inputBar()->textView());
    touch.typeText(text);
    touch.pressReturn();
    ASSERT_TRUE(waitFor([&] { return kit::Toast::history().size() > before; }));
  }
  void pullDown() {
    home.advance(3);
    const auto before = screen->commentArray();
    TableViewPullRefresh::startPullDownAnimate(table());
    home.advance(0.8);
    ASSERT_TRUE(waitFor([&] { return screen->commentArray() != before; }));
    window->layoutPass();
  }
};

TEST_F(DetailWithDemoServerTest, CommentsPageToTheirEndThenACommentAndAReplyShowFirst) {
  open("2", "2001");
  appear();
  ASSERT_EQ(commentTexts().size(), 10u);

  for (int i = 0; i < 4 && footerText() != DetailViewController::kAllCommentsShown; ++i) {
    auto& t = table();
    t.setContentOffset({0, std::max(0.0, t.contentSize().height - t.bounds().height())});
    window->layoutPass();
    touch.drag({187, 400}, {0, -120}, 0.2);
    home.advance(1.5);
    const size_t before = commentTexts().size();
    waitFor([&] {
      return commentTexts().size() > before ||
             footerText() == DetailViewController::kAllCommentsShown;
    });
    window->layoutPass();
  }
  EXPECT_EQ(commentTexts().size(), 23u);
  EXPECT_EQ(footerText(), DetailViewController::kAllCommentsShown);

  signInAsDemoMember();
  send("看完笑出声");
  EXPECT_EQ(kit::Toast::lastMessage(), "评论成功");
  EXPECT_EQ(inputBar()->textView()->text(), "");
  pullDown();
  ASSERT_FALSE(commentTexts().empty());
  EXPECT_EQ(commentTexts().front(), "看完笑出声");

  showRow(1);
  auto target = rows();
  ASSERT_FALSE(target.empty());
  std::shared_ptr<CommentTableViewCell> second;
  for (const auto& row : target) {
    if (row->tag() == 1) second = row;
  }
  ASSERT_TRUE(second);
  const std::string repliedName = kit::describe(second->item(), "propMemberName");
  touch.tap(*second->popBtn());
  auto menu = commentMenu();
  ASSERT_TRUE(menu);
  touch.tap(*buttonTitled(menu, "评论"));
  touch.typeText("同感");
  const size_t before = kit::Toast::history().size();
  touch.pressReturn();
  ASSERT_TRUE(waitFor([&] { return kit::Toast::history().size() > before; }));
  EXPECT_EQ(kit::Toast::lastMessage(), "评论成功");

  pullDown();
  showRow(0);
  ASSERT_FALSE(rows().empty());
  EXPECT_EQ(rows().front()->contentLabel()->text(), "回复 " + repliedName + " 同感");
  EXPECT_EQ(commentTexts().size(), 10u) << "the pull-down shows the first page again";
}

// The server reads each write once and drops its connection without an answer (once; a second
// copy would be answered as usual). A kept connection from the detail load is there to be reused,
// so this is where a transport that sends again on a new connection would send twice.
TEST_F(DetailWithDemoServerTest, AWriteWhoseConnectionDropsWentOutOnceAndFailsAsItShows) {
  open("2", "2001");
  appear();
  signInAsDemoMember();
  auto dropNext = [&](const std::string& path) {
    ASSERT_TRUE(server.control({{"action", "close"}, {"path", path}, {"times", 1}}));
  };
  auto received = [&](const std::string& path) { return server.requestsTo(path).size(); };
  // Lets the failure arrive, and a copy sent again reach the server's log, in real time.
  auto settle = [] { kit::RunLoop::main().runUntil([] { return false; }, 0.5); };

  // A comment: "评论失败", and the text stays in the bar.
  dropNext("/Info/Comment");
  send("看完笑出声");
  EXPECT_EQ(kit::Toast::lastMessage(), "评论失败");
  EXPECT_EQ(inputBar()->textView()->text(), "看完笑出声");
  settle();
  EXPECT_EQ(received("/Info/Comment"), 1u);

  // A report: "举报失败".
  dropNext("/Info/Report");
  const size_t toasts = kit::Toast::history().size();
  touch.wait(0.5);
  touch.tap(*part<kit::Button>(DetailHeader::kReportButton));
  home.advance(kit::PopupPresenter::fadeDuration + 0.05);
  ASSERT_TRUE(screen->card());
  touch.tap(*buttonTitled(screen->card()->view(), "提交"));
  home.advance(kit::PopupPresenter::fadeDuration + 0.05);
  ASSERT_TRUE(waitFor([&] { return kit::Toast::history().size() > toasts; }));
  EXPECT_EQ(kit::Toast::lastMessage(), "举报失败");
  settle();
  EXPECT_EQ(received("/Info/Report"), 1u);

  // A like: nothing shown, the like kept, no second request.
  dropNext("/Info/Like");
  const size_t quiet = kit::Toast::history().size();
  const bool liked = part<kit::Button>(DetailActionBar::kLikeButton)->isSelected();
  touch.wait(0.5);
  touch.tap(*part<kit::Button>(DetailActionBar::kLikeButton));
  ASSERT_TRUE(waitFor([&] { return received("/Info/Like") > 0; }));
  settle();
  EXPECT_EQ(received("/Info/Like"), 1u);
  EXPECT_EQ(kit::Toast::history().size(), quiet);
  EXPECT_NE(part<kit::Button>(DetailActionBar::kLikeButton)->isSelected(), liked);
}

TEST_F(DetailWithDemoServerTest, AnArticlesBodyShowsWithItsPictureAndTheHeaderGrowsToIt) {
  open("4", "4001");
  appear();
  auto page = headerPage();
  ASSERT_TRUE(page);
  // The page has finished once its picture from the image host is in.
  ASSERT_TRUE(waitFor([&] {
    window->layoutPass();
    return !page->isLoading() && page->frame().height() != kit::Screen::main().bounds().height();
  }));
  window->layoutPass();
  EXPECT_NE(pageText().find("今天吃什么"), std::string::npos) << pageText();
  EXPECT_NE(pageText().find("然后第二天再推翻它"), std::string::npos) << "the end of the body";
  const double C = page->scrollView()->contentSize().height;
  EXPECT_DOUBLE_EQ(page->frame().height(), C);
  // The body's four paragraphs and its picture, laid out at most the width of the screen.
  EXPECT_GT(C, 300);
  EXPECT_LE(page->scrollView()->contentSize().width, kit::Screen::main().bounds().width());
  const auto& header = table().tableHeaderView();
  EXPECT_DOUBLE_EQ(header->frame().height(),
                   part<kit::AdBannerView>(DetailHeader::kBanner)->frame().maxY());
  EXPECT_GT(part<kit::View>(DetailHeader::kUpline)->frame().y(), page->frame().maxY());
  EXPECT_TRUE(kit::files::exists(kit::paths::caches() / "4001.html"));
  const std::vector<kit::Json> log = server.requestLog();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(kit::Json(log).dump().find("/upload/article/a4001.jpg"), std::string::npos)
      << "the body's picture";
}

}  // namespace
}  // namespace mirthly::detailtest
