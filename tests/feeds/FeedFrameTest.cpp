// What a list screen's table does with its list: banner-row flags, the prefetch row, the banner
// riding on the banner rows, row taps and row callbacks that open other screens.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FeedTestSupport.h"
#include "common/MyAdView.h"
#include "kit/services/Configuration.h"
#include "kit/testing/TouchDriver.h"

namespace mirthly::feedtest {
namespace {

using Ids = std::vector<int>;

std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

TEST_F(FeedScreenTest, BannerFlagsFollowTheRowsAfterRecordsAreInsertedAtTheTop) {
  make(FeedKind::Video);
  refreshWith(records(FeedKind::Video, range(1, 10)));
  auto flags = [&] {
    std::vector<int> out;
    for (const auto& r : screen->dataArray().records()) out.push_back(kit::intValue(r, "isShowAd"));
    return out;
  };
  EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  const kit::Record oldFifth = screen->dataArray().at(4);
  settle();
  refreshWith(records(FeedKind::Video, {11, 12, 13}));
  EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(kit::intValue(screen->dataArray().at(7), "Vide_ID"),
            kit::intValue(oldFifth, "Vide_ID"));
  EXPECT_EQ(kit::intValue(screen->dataArray().at(7), "isShowAd"), 0);
  // The banner row is 50 points taller.
  EXPECT_EQ(table().rectForRowAtIndexPath({0, 4}).height(), PlainRow::kHeight + 50);
  EXPECT_EQ(table().rectForRowAtIndexPath({0, 7}).height(), PlainRow::kHeight);
}

TEST_F(FeedScreenTest, OnlyTheRowFourFromTheEndAsksForTheNextPageSixOnTheArticleList) {
  struct Case {
    FeedKind kind;
    int count;
    size_t pages;
  };
  const Case cases[] = {{FeedKind::Video, 3, 0},   {FeedKind::Video, 4, 1},
                        {FeedKind::Video, 6, 1},   {FeedKind::Article, 5, 0},
                        {FeedKind::Article, 6, 1}, {FeedKind::Recommend, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << FeedScreenConfig::of(c.kind).listPath << " " << c.count);
    kit::testing::TestHome caseHome;
    make(c.kind);
    net.clearRequests();
    net.respondOnce("POST", path(), body(answer(records(c.kind, range(1, c.count))).dump()));
    TableViewPullRefresh::startPullDownAnimate(table());
    caseHome.advance(0.6);
    caseHome.advance(1);
    window->layoutPass();
    EXPECT_EQ(screen->dataArray().size(), static_cast<size_t>(c.count));
    EXPECT_EQ(net.requestsTo(path()).size(), 1 + c.pages);
    window->setRootViewController(nullptr);
  }
}

// A server that answers every page with the records the list already holds: the rows do not
// change, so nothing the member does not do may ask again, while a drag on the footer still does.
TEST_F(FeedScreenTest, AShortListWhosePagesBringNothingNewAsksOnceUntilTheMemberDragsTheFooter) {
  struct Case {
    FeedKind kind;
    const char* firstPage;  // how a page request differs from the refresh
  };
  for (const Case& c : {Case{FeedKind::Paragraph, "pid=2"}, Case{FeedKind::Tag, "1"},
                        Case{FeedKind::Recommend, ""}}) {
    SCOPED_TRACE(FeedScreenConfig::of(c.kind).listPath);
    kit::testing::TestHome caseHome;
    make(c.kind);
    net.clearRequests();
    // The standing answer serves the refresh and every page, whatever its number.
    net.respond("POST", path(), body(answer(records(c.kind, {1, 2, 3, 4, 5})).dump()));
    TableViewPullRefresh::startPullDownAnimate(table());
    auto idle = [&](int seconds) {
      for (int i = 0; i < seconds * 4; ++i) {
        caseHome.advance(0.25);
        window->layoutPass();
      }
    };
    idle(20);
    ASSERT_EQ(screen->dataArray().size(), 5u);
    auto pages = [&] { return net.requestsTo(path()).size() - 1; };
    EXPECT_GE(pages(), 1u) << "the row four from the end asks once";
    EXPECT_LE(pages(), 2u);
    const auto firstPage = net.requestsTo(path())[1];
    if (c.kind == FeedKind::Paragraph) {
      EXPECT_EQ(firstPage.query, c.firstPage);
    } else if (c.kind == FeedKind::Tag) {
      EXPECT_EQ(firstPage.formValue("pid"), c.firstPage);
    } else {
      EXPECT_EQ(firstPage.formValue("notinids"), "1:1,2:1,3:1,4:1,5:1");
    }

    // The member drags past the end: the footer asks again (its rest under the list may ask
    // once more while the list still bounces), and again on the next drag; then it is quiet.
    kit::testing::TouchDriver driver(*window);
    for (int drag = 0; drag < 2; ++drag) {
      const size_t before = pages();
      driver.drag({187, 500}, {0, -200}, 0.3);
      idle(3);
      EXPECT_GE(pages(), before + 1) << "drag " << drag;
      const size_t afterDrag = pages();
      idle(10);
      EXPECT_EQ(pages(), afterDrag) << "drag " << drag;
    }
    window->setRootViewController(nullptr);
  }
}

TEST_F(FeedScreenTest, TheBannerRidesOnTheLowestVisibleBannerRowAndParksNearTheTop) {
  make(FeedKind::Video);
  screen->initAdView();
  const auto& banner = screen->sharedAdView();
  ASSERT_EQ(banner, MyAdView::sharedInstance()->sharedAdView());
  EXPECT_EQ(banner->superview(), screen->view());
  EXPECT_EQ(banner->frame(), (kit::Rect{375, 667 - 49 - 35, 375, 49}));
  refreshWith(records(FeedKind::Video, range(1, 9)));
  settle();
  // Row 4 ends at 550 in the table: its bottom 49.5 points into the view parks the banner.
  table().setContentOffset({0, 500.5});
  EXPECT_EQ(banner->frame(), (kit::Rect{375, 667 - 50 - 64, 375, 50}));
  table().setContentOffset({0, 500});
  EXPECT_EQ(banner->frame(), (kit::Rect{0, 0, 375, 50}));
  table().setContentOffset({0, 300});
  EXPECT_EQ(banner->frame(), (kit::Rect{0, 200, 375, 50}));
  // No banner row in view: the banner stays.
  table().setContentOffset({0, 900});
  EXPECT_EQ(banner->frame(), (kit::Rect{0, 200, 375, 50}));

  // Two banner rows: the lower one keeps it.
  settle();
  refreshWith(records(FeedKind::Video, range(10, 15)));
  table().setContentOffset({0, 500});
  EXPECT_EQ(banner->frame(), (kit::Rect{0, 1100 - 500 - 50, 375, 50}));

  // Another tab takes the one banner view.
  auto other = std::make_shared<ChannelFeedScreen>(FeedScreenConfig::of(FeedKind::Image),
                                                   feedRowClass<PlainRow>());
  other->initAdView();
  EXPECT_EQ(banner->superview(), other->view());
  EXPECT_EQ(banner->frame(), (kit::Rect{375, 583, 375, 49}));
}

TEST_F(FeedScreenTest, ATappedRowOpensItsDetailWithTheScreensTypeAndTheRowIndex) {
  struct Case {
    FeedKind kind;
    const char* type;
  };
  for (const Case& c : {Case{FeedKind::Video, "3"}, Case{FeedKind::Image, "1"},
                        Case{FeedKind::Article, "4"}, Case{FeedKind::Recommend, "1"}}) {
    SCOPED_TRACE(FeedScreenConfig::of(c.kind).listPath);
    make(c.kind);
    std::vector<DetailScreenAsk> asks;
    ScreenRegistry::shared().setDetailOpener([&](const auto& from, const DetailScreenAsk& ask) {
      EXPECT_EQ(from, screen);
      asks.push_back(ask);
    });
    refreshWith(records(c.kind, {21, 22, 23}));
    kit::testing::TouchDriver driver(*window);
    driver.tap(*table().cellForRowAtIndexPath({0, 1}));
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].contentId, "22");
    EXPECT_EQ(asks[0].type, c.type);
    EXPECT_EQ(asks[0].index, 1);
    EXPECT_EQ(asks[0].delegate.lock(), screen);
    settle();
  }
}

TEST_F(FeedScreenTest, RowCallbacksOpenTheVideoAndTagPagesAndStopOtherRows) {
  make(FeedKind::Recommend);
  kit::Configuration::shared().set("image_host", "http://img.test");
  std::vector<VideoScreenAsk> videos;
  std::vector<TagScreenAsk> tags;
  ScreenRegistry::shared().setVideoOpener(
      [&](const auto&, const VideoScreenAsk& a) { videos.push_back(a); });
  ScreenRegistry::shared().setTagOpener(
      [&](const auto&, const TagScreenAsk& a) { tags.push_back(a); });
  kit::Json list = records(FeedKind::Recommend, {1, 2, 3});
  list[0].update({{"ExColumn", "/big.jpg|http://v.test/play/1.html"},
                  {"sharecount", 4},
                  {"bigimg", "/b1.jpg"}});
  list[1]["ExColumn"] = "/big.jpg";
  refreshWith(list);
  auto cells = table().visibleCells();
  ASSERT_EQ(cells.size(), 3u);
  screen->playVideoRow(*cells[0]);
  // A record whose "ExColumn" has no second part has no video to play.
  screen->playVideoRow(*cells[1]);
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos[0].urlString, "http://v.test/play/1.html");
  EXPECT_EQ(videos[0].description, "r1");
  EXPECT_EQ(videos[0].shareCount, "4");
  EXPECT_EQ(videos[0].infoId, "1");
  EXPECT_EQ(videos[0].imageUrl, "http://img.test/b1.jpg");

  screen->enterTagPage({{"Tag_ID", 12}, {"Tag_Key", "冷笑话"}});
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].tagId, "12");
  EXPECT_EQ(tags[0].tagKey, "冷笑话");

  PlainRow::fills().clear();
  screen->reloadCellAtIndex(1);
  EXPECT_EQ(PlainRow::fills(), (std::map<std::string, int>{{"r1", 1}, {"r3", 1}}));
  PlainRow::fills().clear();
  screen->reloadCellAtIndex(-1);
  EXPECT_EQ(PlainRow::fills(), (std::map<std::string, int>{{"r1", 1}, {"r2", 1}, {"r3", 1}}));
  kit::Configuration::shared().reset();
}

TEST_F(FeedScreenTest, RowsGetCopiesExceptOnTheJokeAndArticleLists) {
  for (FeedKind kind : {FeedKind::Video, FeedKind::Paragraph}) {
    make(kind);
    refreshWith(records(kind, {1}));
    auto row = std::dynamic_pointer_cast<PlainRow>(table().cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->item() == screen->dataArray().at(0), kind == FeedKind::Paragraph);
    EXPECT_EQ(*row->item(), *screen->dataArray().at(0));
    EXPECT_EQ(row->backgroundColor(), kit::Color::white());
    EXPECT_EQ(row->tag(), 0);
    settle();
  }
}

}  // namespace
}  // namespace mirthly::feedtest
