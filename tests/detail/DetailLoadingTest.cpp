// The detail request per type, the header it fills, and every way it can fail.

#include <cmath>

#include <nlohmann/json.hpp>

#include "DetailTestSupport.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/net/HttpError.h"

namespace mirthly::detailtest {
namespace {

TEST_F(DetailScreenTest, EachTypeAsksItsEndpointWithTheIdUserAgentAndTimeOut) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"1", "/Image/Detail"},
                                                                  {"2", "/Paragraph/Detail"},
                                                                  {"3", "/Video/Detail"},
                                                                  {"4", "/Article/Detail"},
                                                                  {"9", "/Video/Detail"}};
  for (const auto& [type, path] : cases) {
    SCOPED_TRACE(type);
    // Clearing the log makes lastRequest see only this iteration's request; types 3 and 9 share a
    // path.
    net.clearRequests();
    open(type);
    load(detailAnswer(type, record(type), comments(1, 2)));
    auto sent = net.lastRequest(path);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->formValue("id"), "42");
    EXPECT_FALSE(sent->header("User-Agent").empty());
    EXPECT_EQ(sent->timeoutInterval, 15);
    EXPECT_EQ(headerText(), DetailViewController::kLoaded);
    EXPECT_EQ(commentTexts(), (std::vector<std::string>{"c1", "c2"}));
  }
}

TEST_F(DetailScreenTest, TheHeaderShowsTimeCountsAndStatesOfTheRecord) {
  openLoaded("4", record("4"), comments(1, 1));
  const std::string time = part<kit::Label>(DetailHeader::kTimeLabel)->text();
  // An article's time label ends with " Mirthly", which is 8 characters including the space.
  EXPECT_EQ(time.substr(time.size() - 8), " Mirthly");
  EXPECT_EQ(part(DetailHeader::kMemberIcon), nullptr);  // an article shows no author
  EXPECT_EQ(part<kit::Button>(DetailActionBar::kLikeButton)->titleForState(kit::ControlStateNormal),
            "11");
  EXPECT_EQ(
      part<kit::Button>(DetailActionBar::kDislikeButton)->titleForState(kit::ControlStateNormal),
      "12");
  EXPECT_EQ(
      part<kit::Button>(DetailActionBar::kCommentButton)->titleForState(kit::ControlStateNormal),
      "13");
  EXPECT_EQ(
      part<kit::Button>(DetailActionBar::kShareButton)->titleForState(kit::ControlStateNormal),
      "14");
  // The input bar's count shows 14, the same figure as the share button's title.
  EXPECT_EQ(inputBar()->countLab()->text(), "14");
  EXPECT_TRUE(part<kit::Button>(DetailActionBar::kLikeButton)->isSelected());
  EXPECT_FALSE(part<kit::Button>(DetailActionBar::kDislikeButton)->isSelected());
  EXPECT_TRUE(part<kit::Button>(DetailActionBar::kCommentButton)->isSelected());

  open("2");
  load(detailAnswer("2", record("2"), comments(1, 1)));
  EXPECT_EQ(part<kit::Label>(DetailHeader::kTimeLabel)->text().find("Mirthly"), std::string::npos);
  // A type 2 item shows the author's name, and its time label has no " Mirthly".
  EXPECT_EQ(part<kit::Label>(DetailHeader::kMemberName)->text(), "作者");
}

// The header ends at its banner's bottom; for every type but a tagged article that is the
// height the item's type gives. A tagged article's own formula counts 25 points its views do
// not have, and the banner decides.
TEST_F(DetailScreenTest, HeaderHeightsPerTypeFollowTheBanner) {
  const double W = 375, H = 667;
  const kit::Json twoTags = {{{"Tag_ID", 1}, {"Tag_Key", "笑话"}},
                             {{"Tag_ID", 2}, {"Tag_Key", "动图"}}};
  for (ContentKind::Id id :
       {ContentKind::Picture, ContentKind::Joke, ContentKind::Video, ContentKind::Article}) {
    const std::string type(ContentKind::of(id).type);
    for (bool tags : {false, true}) {
      SCOPED_TRACE(type + (tags ? " with tags" : " without tags"));
      open(type);
      load(detailAnswer(type, record(type, tags ? twoTags : kit::Json()), comments(1, 1)));
      const double L = part<kit::Label>(DetailHeader::kContentLabel)->frame().height();
      EXPECT_GT(L, 0);
      // Only a picture item gets a picture height. For example, 150 × (375 − 30) / 300 = 172.5.
      const double P = id == ContentKind::Picture ? 150.0 * (W - 30) / 300 : 0;
      // An article's page, once loaded, is as tall as its content.
      double C = H;
      if (id == ContentKind::Article) {
        ASSERT_TRUE(headerPage());
        C = headerPage()->scrollView()->contentSize().height;
        EXPECT_GT(C, 0);
        EXPECT_LT(C, H);
        EXPECT_DOUBLE_EQ(headerPage()->frame().height(), C);
      }
      double expected = DetailContent::headerHeight(*ContentKind::forType(type), L, P, C, W, tags);
      if (id == ContentKind::Article && tags) expected -= 25;
      const auto& header = table().tableHeaderView();
      ASSERT_TRUE(header);
      EXPECT_DOUBLE_EQ(header->frame().height(), expected);
      EXPECT_DOUBLE_EQ(part<kit::AdBannerView>(DetailHeader::kBanner)->frame().maxY(), expected);
      // Four buttons share the width, each 375 / 4 = 93.75 wide, and the last ends at the screen's
      // edge.
      EXPECT_DOUBLE_EQ(part<kit::Button>(DetailActionBar::kLikeButton)->frame().width(), W / 4);
      EXPECT_DOUBLE_EQ(part<kit::Button>(DetailActionBar::kShareButton)->frame().maxX(), W);
    }
  }
}

TEST_F(DetailScreenTest, TheTagStripShowsTwoToFiveTagsElseTheFirstOrNone) {
  auto tagList = [](int n) {
    kit::Json list = kit::Json::array();
    for (int i = 0; i < n; ++i)
      list.push_back({{"Tag_ID", i}, {"Tag_Key", "t" + std::to_string(i)}});
    return list;
  };
  struct Case {
    kit::Json tags;
    int shown;  // -1: the strip is hidden
  };
  // Two to five tags show in full; one or six show one. An empty list or a value that is not an
  // array hides the strip.
  const std::vector<Case> cases = {{tagList(0), -1}, {tagList(1), 1}, {tagList(2), 2},
                                   {tagList(5), 5},  {tagList(6), 1}, {"text", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags.dump());
    open("2");
    load(detailAnswer("2", record("2", c.tags), comments(1, 1)));
    const auto& strip = part<TagStrip>(DetailHeader::kTagStrip);
    if (c.shown < 0) {
      EXPECT_TRUE(strip->isHidden());
      // With the strip hidden, the upline sits right at its bottom; when shown, it sits 15 points
      // lower.
      EXPECT_DOUBLE_EQ(part<kit::View>(DetailHeader::kUpline)->frame().y(), strip->frame().maxY());
      continue;
    }
    EXPECT_FALSE(strip->isHidden());
    int visible = 0;
    for (const auto& button : strip->buttons()) visible += button->isHidden() ? 0 : 1;
    EXPECT_EQ(visible, c.shown);
    EXPECT_DOUBLE_EQ(part<kit::View>(DetailHeader::kUpline)->frame().y(),
                     strip->frame().maxY() + 15);
  }
}

// Every failure ends the pull-down; header, record and comments stay as they were.
TEST_F(DetailScreenTest, FailuresEndThePullDownAndKeepWhatIsShown) {
  struct Case {
    std::string name;
    std::optional<int> code;
    std::string body;
    std::string tips;
  };
  const std::vector<Case> cases = {
      {"timed out", kit::URLError::TimedOut, "", " >_< 请求超时"},
      {"offline", kit::URLError::NotConnectedToInternet, "", " >_< 网络连接失败"},
      {"no host", kit::URLError::CannotConnectToHost, "", " >_< 连不上主机"},
      {"other code", kit::URLError::BadServerResponse, "", ""},
      {"no Detail", std::nullopt, R"({"Status":"n","Info":"没有了"})", ""},
      {"no record", std::nullopt, R"({"Status":"y","Detail":{"NewCommentList":[]}})", ""},
      {"record not an object", std::nullopt, R"({"Status":"y","Detail":{"Image":"x"}})", ""},
      {"empty answer", std::nullopt, "", ""},
      // Far under the answer cap, far beyond any stack: refused as unreadable.
      {"a comment nested 400,000 deep", std::nullopt,
       R"({"Status":"y","Detail":{"Image":{"Img_ID":42},"NewCommentList":[{"Comm_ID":1,)"
       R"("propReplyComment":)" +
           std::string(400000, '[') + std::string(400000, ']') + "}]}}",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openLoaded("1", record("1"), comments(1, 3));
    // The header and comment list are captured before the failing pull, to show afterward that the
    // same objects remain.
    const auto header = table().tableHeaderView();
    const auto list = screen->commentArray();
    home.advance(3);  // the header's closing text slides away
    if (c.code) {
      net.fail("POST", "/Image/Detail", *c.code);
    } else {
      kit::testing::FakeTransport::Answer answer;
      answer.body = c.body;
      net.respond("POST", "/Image/Detail", answer);
    }
    TableViewPullRefresh::startPullDownAnimate(table());
    home.advance(0.8);
    home.advance(0);
    EXPECT_EQ(headerText(), c.tips);
    EXPECT_EQ(table().tableHeaderView(), header);
    EXPECT_EQ(screen->commentArray(), list);
    // The three comments on screen survive each failure.
    EXPECT_EQ(commentTexts().size(), 3u);
    // Ended: a new pull-down can start and is answered again.
    home.advance(3);
    net.respondJson("POST", "/Image/Detail", detailAnswer("1", record("1"), comments(7, 1)));
    TableViewPullRefresh::startPullDownAnimate(table());
    home.advance(0.8);
    home.advance(0);
    // A successful pull after the failure replaces the list with c7 alone, so the pull-down was
    // ended and not stuck.
    EXPECT_EQ(commentTexts(), std::vector<std::string>{"c7"});
  }
}

TEST_F(DetailScreenTest, BadRecordsNeverCrashOrMakeFramesInfinite) {
  // A zero width with a nonzero height, plus nulls where strings and lists go, exercise the sizing
  // and text paths.
  kit::Json bad = {{"Img_Width", 0},
                   {"Img_Height", 300},
                   {"propMemberIcon", nullptr},
                   {"propMemberName", nullptr},
                   {"propTagList", nullptr},
                   {"Img_Url", nullptr}};
  // Only the first entry is an object; the number and the null are left out of the list.
  kit::Json list = kit::Json::array({comment(1, "x"), 7, nullptr});
  list[0]["propMemberIcon"] = nullptr;
  list[0].erase("propReplyComment");
  list[0].erase("propIsUp");
  openLoaded("1", bad, list);
  ASSERT_TRUE(table().tableHeaderView());
  for (const auto& view : table().tableHeaderView()->subviews()) {
    EXPECT_TRUE(std::isfinite(view->frame().height()));
    EXPECT_TRUE(std::isfinite(view->frame().y()));
  }
  // With zero width, the picture takes no height instead of an infinite or undefined one.
  EXPECT_DOUBLE_EQ(part<kit::ImageView>(DetailHeader::kPicture)->frame().height(), 0);
  EXPECT_EQ(commentTexts(), std::vector<std::string>{"x"});
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0]->contentLabel()->text(), "x");
  EXPECT_FALSE(rows()[0]->clickBtn()->isSelected());
  const kit::Json share = screen->setShareData();
  // Null URL and text fields become empty strings in the share data.
  EXPECT_EQ(share["imageUrl"], "");
  EXPECT_EQ(share["title"], "");
  // A tap on the zero-width picture opens nothing and does not divide by zero.
  screen->didtap();
}

TEST_F(DetailScreenTest, TheArticleBodyIsWrittenOnceUnderADecimalIdOnly) {
  const auto caches = kit::paths::caches();
  openLoaded("4", record("4"), comments(1, 1));
  const auto file = caches / "42.html";
  ASSERT_TRUE(kit::files::exists(file));
  // The stored body has its image tags rewritten with the max-width style.
  EXPECT_EQ(*kit::files::readBytes(file), "<p>body</p><img style=\"max-width:100%\"src=\"a.png\">");

  kit::Json second = record("4");
  second["Arti_Content"] = "<p>new</p>";
  open("4");
  load(detailAnswer("4", second, comments(1, 1)));
  // Opening the same id with a new body leaves the file as first written, while the page shows the
  // new body.
  EXPECT_EQ(*kit::files::readBytes(file), "<p>body</p><img style=\"max-width:100%\"src=\"a.png\">");
  EXPECT_EQ(pageText(), "new") << "the page shows the current body, not the file";

  // Traversal strings, a negative number, a fraction, null and an empty string are all not decimal
  // ids. None may name a file, yet the body must still load.
  for (const kit::Json& id : {kit::Json("../x"), kit::Json("7/../../y"), kit::Json(-3),
                              kit::Json(1.5), kit::Json(nullptr), kit::Json("")}) {
    SCOPED_TRACE(id.dump());
    kit::Json hostile = record("4");
    hostile["Arti_ID"] = id;
    open("4");
    load(detailAnswer("4", hostile, comments(1, 1)));
    EXPECT_EQ(headerText(), DetailViewController::kLoaded);
    EXPECT_EQ(pageText(), "body") << "without a file the body still shows";
  }
  // Neither traversal id has left an html file above Caches.
  EXPECT_FALSE(kit::files::exists(caches.parent_path() / "x.html"));
  EXPECT_FALSE(kit::files::exists(caches.parent_path().parent_path() / "y.html"));
  size_t files = 0;
  // Exactly one html file, 42.html, exists anywhere under Caches.
  for (const auto& p : kit::files::subpaths(caches)) files += p.extension() == ".html";
  EXPECT_EQ(files, 1u);
}

TEST(DetailContentRules, OnlyTheExactLowerCaseImageTagIsRewritten) {
  EXPECT_EQ(DetailContent::rewriteImages("<img src=a><img src=b>"),
            "<img style=\"max-width:100%\"src=a><img style=\"max-width:100%\"src=b>");
  EXPECT_EQ(DetailContent::rewriteImages("<IMG src=a>"), "<IMG src=a>");
  // An uppercase tag, or a newline in place of the space, is left as it is; an empty string stays
  // empty.
  EXPECT_EQ(DetailContent::rewriteImages("<img\nsrc=a>"), "<img\nsrc=a>");
  EXPECT_EQ(DetailContent::rewriteImages(""), "");
}

}  // namespace
}  // namespace mirthly::detailtest
