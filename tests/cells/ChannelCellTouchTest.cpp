// The picture, video and joke rows driven by real touches in tables of real rows: each reads
// its own key family back after a like, reports its own taps, and no more.

#include <nlohmann/json.hpp>
#include "CellTestSupport.h"

#include "RowTable.h"
#include "cells/ImageTableViewCell.h"
#include "cells/ParagraphTableViewCell.h"
#include "cells/VideoTableViewCell.h"
#include "kit/media/ImageLoader.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/NamedImage.h"

namespace mirthly::testing {
namespace {

using kit::testing::TouchDriver;

class ChannelTouchTest : public CellTest {
 protected:
  // Holds the image loader back, so the covers and pictures never receive an image during these
  // taps.
  kit::ImageLoader::Suspension noNetwork;
};

TEST_F(ChannelTouchTest, JokeRowsShareTheListsRecordAndShowTheDelegatesChangeAtOnce) {
  auto rows = std::make_shared<RowTable<ParagraphTableViewCell, ParagraphTableViewCellDelegate>>();
  // These are the record keys the table is given for this row kind. The joke row must read the
  // same Para_ keys back after a like.
  rows->upKey = "Para_UpCount";
  rows->downKey = "Para_DownCount";
  rows->records.push_back(kit::makeRecord({{"Para_Content", "哈"},
                                           {"Para_UpCount", "9"},
                                           {"Para_CommentCount", 1},
                                           {"propTagList", tagList(2)}}));
  rows->show();
  TouchDriver finger(*rows->window);
  auto cell = rows->row(0);
  EXPECT_EQ(cell->item(), rows->records[0]);  // the very record, not a copy
  const RowParts p = partsOf(*cell);
  finger.tap(*p.likeBtn);
  EXPECT_TRUE(p.button(p.likeBtn)->isSelected());
  // The count "9" is stored as text, yet the like shows "10", so the row rereads the changed
  // record as a number.
  EXPECT_EQ(p.button(p.likeBtn)->titleForState(0), "10");
  finger.tap(*p.commentBtn);
  EXPECT_FALSE(p.button(p.commentBtn)->isSelected());  // shown at the next fill only
  finger.tap(*p.tags()[1]);
  finger.tap(*p.contentLabel);  // the text has no tap of its own: the table row is selected
  // Reports arrive in tap order: the second tag reports as "tag 102", and the label tap adds
  // nothing.
  EXPECT_EQ(rows->reports.calls, (std::vector<std::string>{"like 0", "comment 0", "tag 102"}));
  EXPECT_EQ(rows->table->indexPathForSelectedRow(), (kit::IndexPath{0, 0}));
}

TEST_F(ChannelTouchTest, VideoCoverAlwaysAsksToPlayAndTheRowReadsTheVideoKeys) {
  auto rows = std::make_shared<RowTable<VideoTableViewCell, VideoTableViewCellDelegate>>();
  rows->upKey = "Vide_UpCount";
  rows->downKey = "Vide_DownCount";
  // propIsUp is set at the start, yet after the dislike the like button is not selected.
  rows->records.push_back(kit::makeRecord({{"Vide_Title", "哈"},
                                           {"Vide_BigImg", "/v.jpg"},
                                           {"Vide_DownCount", 4},
                                           {"propIsUp", 1},
                                           {"Vide_UpCount", 2}}));
  rows->show();
  TouchDriver finger(*rows->window);
  auto cell = rows->row(0);
  const RowParts p = partsOf(*cell);
  // Nothing has loaded (the loader is held back): the cover still answers, badge and all.
  finger.tap(*p.media);
  // Tapping the play badge inside the cover reports playVideo as well, so the badge does not
  // swallow the touch.
  finger.tap(*p.media->viewWithTag(kRowMark));
  finger.tap(*p.disLikeBtn);
  EXPECT_EQ(rows->reports.calls,
            (std::vector<std::string>{"playVideo 0", "playVideo 0", "dislike 0"}));
  EXPECT_TRUE(p.button(p.disLikeBtn)->isSelected());
  EXPECT_FALSE(p.button(p.likeBtn)->isSelected());
  // Vide_DownCount 4 becomes 5, read from the video keys and not the joke ones.
  EXPECT_EQ(p.button(p.disLikeBtn)->titleForState(0), "5");
  // A reused row empties the cover at once.
  std::dynamic_pointer_cast<kit::ImageView>(p.media)->setImage(kit::namedImage("play"));
  cell->setItem(kit::makeRecord({{"Vide_BigImg", "/w.jpg"}}));
  EXPECT_FALSE(std::dynamic_pointer_cast<kit::ImageView>(p.media)->image());
}

TEST_F(ChannelTouchTest, PictureTapsOpenTheViewerOnALongStillAndNothingOnAnOrdinaryOne) {
  kit::Screen::main().setSize({320, 568});
  std::vector<PhotoBrowserAsk> asks;
  // The opener is replaced so that viewer requests are only collected. The lambda captures asks by
  // reference, which is valid because the vector outlives every tap in this test.
  ScreenRegistry::shared().setPhotoBrowserOpener(
      [&](const PhotoBrowserAsk& ask) { asks.push_back(ask); });
  auto rows = std::make_shared<RowTable<ImageTableViewCell, ImageTableViewCellDelegate>>();
  rows->upKey = "Img_UpCount";
  rows->downKey = "Img_DownCount";
  // On 320×568 the first picture (ratio 0.5) is ordinary and the second (ratio 4, above 1.775) is
  // long, so only the second opens the viewer.
  rows->records.push_back(kit::makeRecord(
      {{"Img_Url", "/p.jpg"}, {"Img_Width", 100}, {"Img_Height", 50}, {"Img_UpCount", 1}}));
  rows->records.push_back(kit::makeRecord({{"Img_Url", "/l.jpg"},
                                           {"Img_Width", 100},
                                           {"Img_Height", 400},
                                           {"Img_ID", 31},
                                           {"Img_Content", "长图"},
                                           {"Img_ShareCount", "6"}}));
  rows->show();
  TouchDriver finger(*rows->window);
  auto ordinary = rows->row(0);
  finger.tap(*partsOf(*ordinary).media);
  EXPECT_TRUE(asks.empty());
  finger.tap(*partsOf(*ordinary).likeBtn);
  EXPECT_EQ(partsOf(*ordinary).button(partsOf(*ordinary).likeBtn)->titleForState(0), "2");

  auto tall = rows->row(1);
  finger.tap(*partsOf(*tall).media);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].imageCount, 1);
  EXPECT_EQ(asks[0].currentImageIndex, 0);
  auto delegate = asks[0].delegate.lock();
  // The viewer's delegate is the tall row itself.
  ASSERT_EQ(delegate.get(), static_cast<GlimPhotoBrowserDelegate*>(tall.get()));
  EXPECT_EQ(delegate->setShareData(),
            (kit::Json{{"title", "长图"}, {"id", 31}, {"imageUrl", "http://127.0.0.1:9/l.jpg"}}));
  EXPECT_EQ(delegate->setShareCount(), "6");
  EXPECT_EQ(delegate->highQualityImageURLForIndex(nullptr, 0), "http://127.0.0.1:9/l.jpg");
  // Only the like reaches the row delegate: picture taps report nothing there.
  EXPECT_EQ(rows->reports.calls, std::vector<std::string>{"like 0"});
}

}  // namespace
}  // namespace mirthly::testing
