// Where every part of the mixed row and the joke row lands for a record, and how high the row
// is, with fixed text metrics: one line of 16-point text is 24 points high.

#include <cmath>

#include <nlohmann/json.hpp>

#include "CellTestSupport.h"
#include "cells/MyTableViewCell.h"
#include "cells/ParagraphTableViewCell.h"
#include "cells/TagTableViewCell.h"
#include "kit/media/ImageLoader.h"

namespace mirthly::testing {
namespace {

// One line of the sample title "哈哈哈" is this high. Every expected row height and text-dependent
// position below is built from T, so the fixed parts can be read as plain numbers: 133 + T for a
// bare row, 178 + T once the tag strip shows.
constexpr double T = 24;  // "哈哈哈" in 16 points

// Holds a kit::ImageLoader::Suspension for each test's lifetime, so image loading stays suspended
// while rows are filled and laid out.
class MixedGeometryTest : public CellTest {
 protected:
  kit::ImageLoader::Suspension noNetwork;
};

// One media case: the screen size set before filling, the record, and the expected media frame. It
// also holds the badge image name ("" for none), whether the box uses aspect fill with clipping,
// the frame of the "阅读全文" strip (all zero except for articles) and the row height.
struct MediaCase {
  const char* name;
  kit::Size screen;
  kit::Json record;
  kit::Rect box;
  const char* badge;
  bool aspectFill;
  kit::Rect readStrip;
  double height;
};

// Builds a record with every standard field set. update() replaces or adds top-level keys from
// extra, so a case can override a default or add media and tag fields.
kit::Json mixed(const char* type, const kit::Json& extra = kit::Json::object()) {
  kit::Json record = {{"propType", type},       {"title", "哈哈哈"}, {"membername", "小明"},
                      {"membericon", "/a.png"}, {"upcount", 3},      {"downcount", 1},
                      {"commentcount", 2},      {"sharecount", 5}};
  record.update(extra);
  return record;
}

TEST_F(MixedGeometryTest, MediaBoxBadgeModeAndRowHeightFollowTheRecord) {
  // At a 320 screen the media box is 320 - 30 = 290 wide, and a video cover keeps the 1242:576
  // shape: 290 × 576 / 1242 ≈ 134.49. At 375 the same rule gives 345 × 576 / 1242 = 160 exactly,
  // as the 375 cases expect.
  const double cover320 = 290.0 * 576 / 1242;  // 134.49
  // Joke rows keep a zero-size box centred at x 187.5 (half of 375). Tags add 45 to the row and a
  // banner row adds 50. Pictures scale to the 290 width: 1000×1500 gives 435. A height/width ratio
  // above the screen's 568/320 = 1.775 makes a long picture: a square 290 box, aspect fill and the
  // "long-chart" badge. 1900/1000 = 1.9 is long even with sizes given as strings, while exactly
  // 1.775 stays fitted at 290 × 1.775 = 514.75. A zero or missing width gives a 0-high box.
  const MediaCase cases[] = {
      {"joke", {375, 667}, mixed("段子"), {187.5, 117, 0, 0}, "", false, {0, 0, 0, 0}, 133 + T},
      {"joke with tags",
       {375, 667},
       mixed("段子", {{"propTagList", tagList(2)}}),
       {187.5, 117, 0, 0},
       "",
       false,
       {0, 0, 0, 0},
       178 + T},
      {"joke on a banner row",
       {375, 667},
       mixed("段子", {{"isShowAd", 1}}),
       {187.5, 117, 0, 0},
       "",
       false,
       {0, 0, 0, 0},
       183 + T},
      {"picture 1000x1500",
       {320, 568},
       mixed("图片", {{"bigimg", "/p.jpg"}, {"width", 1000}, {"height", 1500}}),
       {15, 117, 290, 435},
       "",
       false,
       {0, 0, 0, 0},
       133 + T + 435 + 15},
      {"long picture 1000x3000",
       {320, 568},
       mixed("图片", {{"bigimg", "/p.jpg"}, {"width", 1000}, {"height", 3000}}),
       {15, 117, 290, 290},
       "long-chart",
       true,
       {0, 0, 0, 0},
       133 + T + 290 + 15},
      {"long picture 1000x1900 (1.9 > 1.775)",
       {320, 568},
       mixed("图片", {{"bigimg", "/p.jpg"}, {"width", "1000"}, {"height", "1900"}}),
       {15, 117, 290, 290},
       "long-chart",
       true,
       {0, 0, 0, 0},
       133 + T + 290 + 15},
      {"exactly the screen's ratio",
       {320, 568},
       mixed("图片", {{"bigimg", "/p.jpg"}, {"width", 320}, {"height", 568}}),
       {15, 117, 290, 514.75},
       "",
       false,
       {0, 0, 0, 0},
       133 + T + 514.75 + 15},
      {"tall GIF",
       {320, 568},
       mixed("图片", {{"bigimg", "/g.gif"}, {"width", 100}, {"height", 400}}),
       {15, 117, 290, 290},
       "gif",
       true,
       {0, 0, 0, 0},
       133 + T + 290 + 15},
      {"video at 320",
       {320, 568},
       mixed("视频", {{"bigimg", "/v.jpg"}}),
       {15, 117, 290, cover320},
       "play",
       false,
       {0, 0, 0, 0},
       133 + T + cover320 + 15},
      {"video at 375",
       {375, 667},
       mixed("视频", {{"bigimg", "/v.jpg"}, {"propTagList", tagList(1)}}),
       {15, 117, 345, 160},
       "play",
       false,
       {0, 0, 0, 0},
       178 + T + 160 + 15},
      {"article",
       {375, 667},
       mixed("文章", {{"bigimg", "/a.jpg"}}),
       {15, 117, 345, 160},
       "",
       false,
       {0, 125, 345, 35},
       133 + T + 160 + 15},
      {"picture without a width",
       {375, 667},
       mixed("图片", {{"bigimg", "/p.jpg"}, {"width", 0}, {"height", 900}}),
       {15, 117, 345, 0},
       "",
       false,
       {0, 0, 0, 0},
       133 + T + 15},
      {"picture without sizes",
       {375, 667},
       mixed("图片", {{"bigimg", "/p.jpg"}}),
       {15, 117, 345, 0},
       "",
       false,
       {0, 0, 0, 0},
       133 + T + 15},
  };
  for (const MediaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Box widths follow the main screen, so the size must be set before the rows are filled. Every
    // case sets it, so case order does not matter.
    kit::Screen::main().setSize(c.screen);
    // The page row and the tag row share MixedContentCell, so each case must come out identical in
    // both classes.
    for (bool tagPage : {false, true}) {
      std::shared_ptr<MixedContentCell> cell;
      if (tagPage) {
        cell = filledCell<TagTableViewCell>(kit::makeRecord(c.record));
      } else {
        cell = filledCell<MyTableViewCell>(kit::makeRecord(c.record));
      }
      EXPECT_DOUBLE_EQ(rowHeight(*cell), c.height);
      const RowParts parts = partsOf(*cell);
      // Joke rows still carry a media view, only zero-sized, so the view must exist for every
      // case.
      ASSERT_TRUE(parts.media);
      const kit::Rect box = parts.media->frame();
      EXPECT_DOUBLE_EQ(box.x(), c.box.x());
      EXPECT_DOUBLE_EQ(box.y(), c.box.y());
      EXPECT_DOUBLE_EQ(box.width(), c.box.width());
      EXPECT_DOUBLE_EQ(box.height(), c.box.height());
      // Guards the zero-width and no-size cases, where the height comes from a ratio with a zero
      // or absent width.
      EXPECT_TRUE(std::isfinite(box.height()));
      EXPECT_EQ(parts.media->contentMode(), c.aspectFill ? kit::ContentMode::ScaleAspectFill
                                                         : kit::ContentMode::ScaleAspectFit);
      // Clipping goes with aspect fill, so a cropped long picture or GIF does not spill outside
      // its box.
      EXPECT_EQ(parts.media->clipsToBounds(), c.aspectFill);
      // In the box: the placeholder, the "阅读全文" strip, the badge on top.
      const auto& inBox = parts.media->subviews();
      // The index reads below rely on subview order: placeholder, strip, then badge. This assert
      // keeps a short list from indexing out of range.
      ASSERT_GE(inBox.size(), 3u);
      EXPECT_EQ(imageName(inBox[2]), c.badge);
      EXPECT_EQ(inBox[1]->frame(), c.readStrip);
      EXPECT_EQ(std::dynamic_pointer_cast<kit::Button>(inBox[1])->titleForState(0), "阅读全文");
    }
  }
}

// No screen size is set here, so the row uses the 375 width that W mirrors.
TEST_F(MixedGeometryTest, StandardPartsStandWhereTheRowRulesPutThem) {
  auto cell =
      filledCell<MyTableViewCell>(kit::makeRecord(mixed("段子", {{"propTagList", tagList(3)}})));
  const RowParts p = partsOf(*cell);
  const double W = 375;
  EXPECT_EQ(p.spacerbar->frame(), (kit::Rect{0, 0, W, 8}));
  EXPECT_EQ(p.memberIcon->frame(), (kit::Rect{15, 23, 40, 40}));
  EXPECT_EQ(p.memberIcon->layer()->cornerRadius(), 20);
  // The name starts at 15 + 40 + 12 = 67 and is 375 - 175 = 200 wide. The time label sits at 282
  // and ends at 357, 18 from the edge.
  EXPECT_EQ(p.memberName->frame(), (kit::Rect{67, 23, W - 175, 40}));  // 12 right of the avatar
  EXPECT_EQ(p.timeLabel->frame(), (kit::Rect{W - 93, 23, 75, 40}));
  EXPECT_EQ(p.contentLabel->frame(), (kit::Rect{15, 78, W - 30, T}));
  // The strip hangs 15 below the text (78 + T + 15). The top line follows the 30-high strip after
  // another 15 gap.
  EXPECT_EQ(p.tagMenu->frame(), (kit::Rect{15, 93 + T, W - 30, 30}));
  EXPECT_EQ(p.upline->frame(), (kit::Rect{0, 93 + T + 45, W, 0.5}));
  const double bar = 93 + T + 45.5;
  // The four action buttons split the width into quarters of 93.75. The bar starts after the 0.5
  // line. The bottom line at bar + 39 ends the row at 93 + 45.5 + 39.5 = 178 + T, matching the
  // height of a tagged row.
  EXPECT_EQ(p.likeBtn->frame(), (kit::Rect{0, bar, W / 4, 39}));
  EXPECT_EQ(p.disLikeBtn->frame(), (kit::Rect{W / 4, bar, W / 4, 39}));
  EXPECT_EQ(p.commentBtn->frame(), (kit::Rect{W / 2, bar, W / 4, 39}));
  EXPECT_EQ(p.shareBtn->frame(), (kit::Rect{3 * W / 4, bar, W / 4, 39}));
  EXPECT_EQ(p.downline->frame(), (kit::Rect{0, bar + 39, W, 0.5}));
  EXPECT_EQ(p.label(p.memberName)->text(), "小明");
  EXPECT_EQ(p.label(p.contentLabel)->text(), "哈哈哈");
  EXPECT_EQ(p.label(p.contentLabel)->numberOfLines(), 0);
  EXPECT_EQ(p.button(p.likeBtn)->titleForState(kit::ControlStateNormal), "3");
  EXPECT_EQ(p.button(p.disLikeBtn)->titleForState(kit::ControlStateNormal), "1");
  EXPECT_EQ(p.button(p.commentBtn)->titleForState(kit::ControlStateNormal), "2");
  EXPECT_EQ(p.button(p.shareBtn)->titleForState(kit::ControlStateNormal), "5");
  EXPECT_EQ(p.button(p.likeBtn)->imageForState(kit::ControlStateNormal)->name(), "praise");
  EXPECT_EQ(p.button(p.likeBtn)->imageForState(kit::ControlStateSelected)->name(), "praise-hover");
}

// The strip always owns five buttons. Counts 2 to 5 show that many, and any other count shows only
// the first: 6 or 9 tags give one visible button.
TEST_F(MixedGeometryTest, TagStripShowsTwoToFiveTagsAndOtherwiseTheFirstAlone) {
  struct Case {
    int tags;
    size_t shown;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{5, 5}, Case{6, 1}, Case{9, 1}}) {
    SCOPED_TRACE(c.tags);
    auto cell = filledCell<MyTableViewCell>(
        kit::makeRecord(mixed("段子", {{"propTagList", tagList(c.tags)}})));
    const RowParts p = partsOf(*cell);
    EXPECT_FALSE(p.tagMenu->isHidden());
    const auto buttons = p.tags();
    ASSERT_EQ(buttons.size(), 5u);
    double x = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i]->isHidden(), i >= c.shown) << i;
      if (i >= c.shown) continue;
      EXPECT_EQ(buttons[i]->titleForState(0), "t" + std::to_string(i + 1));
      // "tN" is two narrow characters of 7 points: 14 + 31.
      EXPECT_EQ(buttons[i]->frame(), (kit::Rect{x, 0, 45, 30}));
      x += 45 + 10;
    }
  }
  // A wide title: 2 × 14 points; an element without a key: an untitled button 31 wide.
  auto cell = filledCell<MyTableViewCell>(kit::makeRecord(
      mixed("段子", {{"propTagList", {{{"Tag_ID", 1}, {"Tag_Key", "搞笑"}}, {{"Tag_ID", 2}}}}})));
  const auto buttons = partsOf(*cell).tags();
  // "搞笑" is 2 × 14 + 31 = 59 wide. The keyless second button is just the 31 padding and starts at
  // 59 + 10 = 69.
  EXPECT_EQ(buttons[0]->frame().width(), 59);
  EXPECT_EQ(buttons[1]->frame().width(), 31);
  EXPECT_EQ(buttons[1]->frame().x(), 69);
}

// An empty array, null, a string and an object all hide the strip. Its 45 points vanish, so the
// top line moves up to 93 + T and the row is 133 + T.
TEST_F(MixedGeometryTest, ARecordWithoutTagsHidesTheStripAndAnyNonListCountsAsNone) {
  for (const kit::Json& tags :
       {kit::Json::array(), kit::Json(nullptr), kit::Json("1,2"), kit::Json::object()}) {
    SCOPED_TRACE(tags.dump());
    auto cell =
        filledCell<MyTableViewCell>(kit::makeRecord(mixed("段子", {{"propTagList", tags}})));
    const RowParts p = partsOf(*cell);
    EXPECT_TRUE(p.tagMenu->isHidden());
    EXPECT_EQ(p.tagMenu->frame().height(), 0);
    EXPECT_EQ(p.upline->frame().y(), 93 + T);
    EXPECT_DOUBLE_EQ(rowHeight(*cell), 133 + T);
  }
}

TEST_F(MixedGeometryTest, MissingOrNullFieldsShowEmptyTextAndZeroCounts) {
  auto cell = filledCell<MyTableViewCell>(kit::makeRecord(
      {{"propType", "段子"}, {"membername", nullptr}, {"upcount", nullptr}, {"title", 12}}));
  const RowParts p = partsOf(*cell);
  EXPECT_EQ(p.label(p.memberName)->text(), "");
  EXPECT_EQ(p.label(p.timeLabel)->text(), "");
  EXPECT_EQ(p.label(p.contentLabel)->text(), "12");
  for (const auto& button : {p.likeBtn, p.disLikeBtn, p.commentBtn, p.shareBtn}) {
    EXPECT_EQ(p.button(button)->titleForState(0), "0");
    EXPECT_FALSE(p.button(button)->isSelected());
  }
  // An empty record: no text at all, so the text block is 0 high.
  auto empty = filledCell<MyTableViewCell>(kit::makeRecord());
  // With no text, the text block adds 0. A typeless record is not a joke in this row, so it gets
  // the 375 screen's 160 cover box plus the 15 gap: 133 + 160 + 15.
  EXPECT_DOUBLE_EQ(rowHeight(*empty), 133 + 160 + 15);  // any other type shows a cover box
  auto none = filledCell<ParagraphTableViewCell>(kit::makeRecord());
  EXPECT_DOUBLE_EQ(rowHeight(*none), 133);
}

// The first fill sets everything a later record could inherit: a 100×900 picture (ratio 9, so
// aspect fill), a like, two tags and a banner flag.
TEST_F(MixedGeometryTest, AReusedRowTakesEveryValueFromTheNewRecord) {
  kit::Screen::main().setSize({320, 568});
  auto cell =
      filledCell<MyTableViewCell>(kit::makeRecord(mixed("图片", {{"bigimg", "/p.jpg"},
                                                                 {"width", 100},
                                                                 {"height", 900},
                                                                 {"propIsUp", 1},
                                                                 {"propTagList", tagList(2)},
                                                                 {"isShowAd", 1}})));
  EXPECT_EQ(partsOf(*cell).media->contentMode(), kit::ContentMode::ScaleAspectFill);
  cell->setItem(kit::makeRecord(mixed("视频", {{"bigimg", "/v.jpg"}})));
  // setItem alone does not lay the row out again, so this pass is needed before the frames and row
  // height are read.
  cell->layoutIfNeeded();
  const RowParts p = partsOf(*cell);
  // The long picture's crop does not carry over to the cover.
  EXPECT_EQ(p.media->contentMode(), kit::ContentMode::ScaleAspectFit);
  EXPECT_FALSE(p.media->clipsToBounds());
  EXPECT_EQ(imageName(p.media->viewWithTag(kRowMark)), "play");
  EXPECT_FALSE(p.button(p.likeBtn)->isSelected());
  EXPECT_TRUE(p.tagMenu->isHidden());
  // The video row's height has no tag or banner additions, so neither the tag list nor the banner
  // flag survives the refill.
  EXPECT_DOUBLE_EQ(rowHeight(*cell), 133 + T + 290.0 * 576 / 1242 + 15);
}

// The joke row reads Para_Content and propMemberName and shows no media view. Its name starts 15
// right of the avatar at 70, not 67. Tags add 45, and a true isShowAd with tags adds 50 more (228
// = 178 + 50). The string "0" counts as no banner.
TEST_F(MixedGeometryTest, JokeRowHangsTheStripUnderTheTextWithTheNameFifteenRightOfTheAvatar) {
  struct Case {
    kit::Json extra;
    double height;
  };
  const Case cases[] = {{kit::Json::object(), 133 + T},
                        {{{"propTagList", tagList(3)}}, 178 + T},
                        {{{"propTagList", tagList(3)}, {"isShowAd", true}}, 228 + T},
                        {{{"isShowAd", "0"}}, 133 + T}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra.dump());
    kit::Json record = {{"Para_Content", "哈哈哈"}, {"propMemberName", "小红"}};
    record.update(c.extra);
    auto cell = filledCell<ParagraphTableViewCell>(kit::makeRecord(record));
    EXPECT_DOUBLE_EQ(rowHeight(*cell), c.height);
    const RowParts p = partsOf(*cell);
    EXPECT_FALSE(p.media);
    EXPECT_EQ(p.memberName->frame().x(), 70);
    EXPECT_EQ(p.tagMenu->frame().y(), 78 + T + 15);
  }
  // Two jokes differ in height by exactly the difference of their text heights.
  auto shortJoke = filledCell<ParagraphTableViewCell>(kit::makeRecord({{"Para_Content", "哈"}}));
  auto longJoke = filledCell<ParagraphTableViewCell>(kit::makeRecord(
      {{"Para_Content", std::string(size_t{60} * 3, 'x') + " " + std::string(30, 'y')}}));
  const double longText = partsOf(*longJoke).contentLabel->frame().height();
  EXPECT_GT(longText, 2 * T);
  // Only the text block depends on text length, so the row difference equals the text difference
  // alone.
  EXPECT_DOUBLE_EQ(rowHeight(*longJoke) - rowHeight(*shortJoke), longText - T);
}

}  // namespace
}  // namespace mirthly::testing
