// The mixed row driven by real touches in a table of real rows: the action bar, the tag strip,
// the media box's tap per type, the share-button updates and the photo viewer's seam.

#include <nlohmann/json.hpp>
#include "CellTestSupport.h"

#include "RowTable.h"
#include "cells/MyTableViewCell.h"
#include "cells/TagTableViewCell.h"
#include "kit/media/ImageLoader.h"
#include "kit/testing/TouchDriver.h"

namespace mirthly::testing {
namespace {

using kit::testing::TouchDriver;
using MyRows = RowTable<MyTableViewCell, MyTableViewCellDelegate>;

// Each test gets a fresh table of page rows with image loading suspended. The table's delegate
// records each report in rows->reports.
class MixedTouchTest : public CellTest {
 protected:
  kit::ImageLoader::Suspension noNetwork;
  std::shared_ptr<MyRows> rows = std::make_shared<MyRows>();

  // Every record is appended before show(), so the table is built with all of them. The Json is
  // moved into makeRecord, so the caller's vector is consumed.
  void show(std::vector<kit::Json> records) {
    for (auto& r : records) rows->records.push_back(kit::makeRecord(std::move(r)));
    rows->show();
  }
};

// Every record has id 7 and counts 3, 1, 2 and 5. The tests check these counts stepping up and
// down, and the shared values.
kit::Json record(const char* type, const kit::Json& extra = kit::Json::object()) {
  kit::Json r = {{"id", 7},        {"propType", type},  {"title", "哈哈"}, {"upcount", 3},
                 {"downcount", 1}, {"commentcount", 2}, {"sharecount", 5}};
  r.update(extra);
  return r;
}

TEST_F(MixedTouchTest, LikeAndDislikeReachTheDelegateAndTheButtonsFollowTheItem) {
  // The second record starts disliked, so row 1 is where the like clears an existing dislike.
  show({record("段子"), record("段子", {{"propIsDown", 1}})});
  TouchDriver finger(*rows->window);
  auto cell = rows->row(1);
  const RowParts p = partsOf(*cell);
  auto like = p.button(p.likeBtn);
  auto dislike = p.button(p.disLikeBtn);
  ASSERT_TRUE(dislike->isSelected());

  finger.tap(*like);
  // Each report names the action and the row index: "like 1" is the second row.
  EXPECT_EQ(rows->reports.calls, std::vector<std::string>{"like 1"});
  EXPECT_TRUE(like->isSelected());
  EXPECT_FALSE(dislike->isSelected());
  EXPECT_EQ(like->titleForState(0), "4");
  EXPECT_EQ(like->imageForState(like->state())->name(), "praise-hover");
  // The list's record is the row's item: it holds the same values.
  EXPECT_EQ(kit::intValue(rows->records[1], "upcount"), 4);

  // A second like tap undoes the first: the count returns to 3 and the button is unselected.
  finger.tap(*like);  // undo
  EXPECT_FALSE(like->isSelected());
  EXPECT_EQ(like->titleForState(0), "3");
  finger.tap(*dislike);
  EXPECT_TRUE(dislike->isSelected());
  EXPECT_EQ(dislike->titleForState(0), "2");
  EXPECT_EQ(rows->reports.calls.back(), "dislike 1");
}

TEST_F(MixedTouchTest, CommentAndShareOnlyReportAndTagButtonsHandOverTheirTagRecord) {
  show({record("段子", {{"propTagList", tagList(3)}})});
  TouchDriver finger(*rows->window);
  auto cell = rows->row(0);
  const RowParts p = partsOf(*cell);
  finger.tap(*p.commentBtn);
  finger.tap(*p.shareBtn);
  // The comment button keeps its state until the next fill, though the list changed the item.
  EXPECT_FALSE(p.button(p.commentBtn)->isSelected());
  // tagList numbers tags from 101 with keys t1, t2 and so on, so the third button reports "tag
  // 103" and hands over that tag's record.
  finger.tap(*p.tags()[2]);
  EXPECT_EQ(rows->reports.calls, (std::vector<std::string>{"comment 0", "share 0", "tag 103"}));
  ASSERT_EQ(rows->reports.tags.size(), 1u);
  EXPECT_EQ(rows->reports.tags[0], (kit::Json{{"Tag_ID", 103}, {"Tag_Key", "t3"}}));
}

// A video reports playVideo, and an article and its read strip report comment. A picture that is
// not long reports nothing.
TEST_F(MixedTouchTest, TheMediaBoxTapDependsOnTheType) {
  kit::Screen::main().setSize({320, 568});
  show({record("视频", {{"bigimg", "/v.jpg"}}), record("文章", {{"bigimg", "/a.jpg"}}),
        record("图片", {{"bigimg", "/p.jpg"}, {"width", 1000}, {"height", 1500}})});
  TouchDriver finger(*rows->window);
  finger.tap(*partsOf(*rows->row(0)).media);
  finger.tap(*partsOf(*rows->row(1)).media);
  // The "阅读全文" strip over the article's foot opens the item too.
  finger.tap(*partsOf(*rows->row(1)).media->viewWithTag(kRowReadButton));
  EXPECT_EQ(rows->reports.calls,
            (std::vector<std::string>{"playVideo 0", "comment 1", "comment 1"}));
  // A picture that is not long: nothing.
  rows->table->scrollToRowAtIndexPath({0, 2}, kit::TableViewScrollPosition::Top, false);
  rows->window->layoutPass();
  finger.tap(*partsOf(*rows->row(2)).media);
  EXPECT_EQ(rows->reports.calls.size(), 3u);
}

TEST_F(MixedTouchTest, ALongStillPictureAsksForThePhotoViewerWithTheRowAsItsDelegate) {
  kit::Screen::main().setSize({320, 568});
  std::vector<PhotoBrowserAsk> asks;
  ScreenRegistry::shared().setPhotoBrowserOpener(
      [&](const PhotoBrowserAsk& ask) { asks.push_back(ask); });
  show({record("图片", {{"bigimg", "/p.jpg"},
                        {"width", 1000},
                        {"height", 3000},
                        {"ExColumn", "/full/p.jpg|http://v"}})});
  TouchDriver finger(*rows->window);
  auto cell = rows->row(0);
  finger.tap(*partsOf(*cell).media);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].imageCount, 1);
  EXPECT_EQ(asks[0].currentImageIndex, 0);
  EXPECT_EQ(asks[0].sourceImagesContainerView.lock(), partsOf(*cell).media);
  auto delegate = asks[0].delegate.lock();
  // The row itself is the photo viewer's delegate. Share data pairs the record's title and id with
  // the full image URL, and the share count comes from sharecount.
  ASSERT_EQ(delegate.get(), static_cast<GlimPhotoBrowserDelegate*>(cell.get()));
  EXPECT_EQ(delegate->highQualityImageURLForIndex(nullptr, 0), "http://127.0.0.1:9/full/p.jpg");
  EXPECT_EQ(
      delegate->setShareData(),
      (kit::Json{{"title", "哈哈"}, {"id", 7}, {"imageUrl", "http://127.0.0.1:9/full/p.jpg"}}));
  EXPECT_EQ(delegate->setShareCount(), 5);
  EXPECT_TRUE(rows->reports.calls.empty());
  // Without an opener the tap does nothing.
  ScreenRegistry::shared().setPhotoBrowserOpener(nullptr);
  finger.tap(*partsOf(*cell).media);
  EXPECT_EQ(asks.size(), 1u);
}

TEST_F(MixedTouchTest, ShareUpdatesChangeOnlyTheShareButtonAndApplyAfterReuse) {
  show({record("段子", {{"propIsShare", 1}}), record("段子")});
  auto cell = rows->row(0);
  auto shareBtn = partsOf(*cell).button(partsOf(*cell).shareBtn);
  // These calls change only the share button. The item keeps sharecount 5 and propIsShare true.
  cell->setShareCount("6");
  cell->setIsShare(false);
  EXPECT_EQ(shareBtn->titleForState(0), "6");
  EXPECT_FALSE(shareBtn->isSelected());
  // The item keeps its own values.
  EXPECT_EQ(kit::intValue(cell->item(), "sharecount"), 5);
  EXPECT_TRUE(kit::boolValue(cell->item(), "propIsShare"));
  // Reused for an unshared record, the row takes the next counted share at once.
  cell->setItem(rows->records[1]);
  EXPECT_FALSE(shareBtn->isSelected());
  cell->setIsShare(true);
  EXPECT_TRUE(shareBtn->isSelected());
  cell->setShareCount("5");  // the record's own count: nothing to change
  EXPECT_EQ(shareBtn->titleForState(0), "5");
  cell->setShareCount("6");
  EXPECT_EQ(shareBtn->titleForState(0), "6");
}

TEST_F(MixedTouchTest, ARowWhoseDelegateIsGoneIgnoresEveryTouchButStillRereadsItsItem) {
  show({record("视频", {{"bigimg", "/v.jpg"}, {"propTagList", tagList(1)}})});
  TouchDriver finger(*rows->window);
  auto cell = rows->row(0);
  // An empty delegate leaves the row with no one to report to. It still reads propIsUp from its
  // item, set directly here, which is why the like button shows selected.
  cell->setDelegate({});
  const RowParts p = partsOf(*cell);
  (*cell->item())["propIsUp"] = 1;
  finger.tap(*p.likeBtn);
  EXPECT_TRUE(p.button(p.likeBtn)->isSelected());
  for (const auto& view : {p.disLikeBtn, p.commentBtn, p.shareBtn, p.media}) finger.tap(*view);
  finger.tap(*p.tags()[0]);
  EXPECT_TRUE(rows->reports.calls.empty());
}

// The tag page's row is the same row with its own protocol.
class TagRowTouchTest : public CellTest {
 protected:
  // Image loading is suspended for this fixture too, so the tag row fills without fetching images.
  kit::ImageLoader::Suspension noNetwork;
};

TEST_F(TagRowTouchTest, TagPageRowsReportToTheirOwnDelegate) {
  auto rows = std::make_shared<RowTable<TagTableViewCell, TagTableViewCellDelegate>>();
  rows->records.push_back(
      kit::makeRecord(record("视频", {{"bigimg", "/v.jpg"}, {"propTagList", tagList(2)}})));
  rows->show();
  TouchDriver finger(*rows->window);
  auto cell = rows->row(0);
  const RowParts p = partsOf(*cell);
  finger.tap(*p.likeBtn);
  finger.tap(*p.media);
  finger.tap(*p.tags()[1]);
  // Tag rows report to their own delegate type in the same forms: row index for like and video,
  // tag id for tags (second tag 102).
  EXPECT_EQ(rows->reports.calls, (std::vector<std::string>{"like 0", "playVideo 0", "tag 102"}));
  EXPECT_TRUE(p.button(p.likeBtn)->isSelected());
}

}  // namespace
}  // namespace mirthly::testing
