// Where the picture, video and article rows put their parts and how high they are, with fixed
// text metrics (one line of 16-point text is 24 points high).

#include <cmath>

#include <nlohmann/json.hpp>

#include "CellTestSupport.h"
#include "cells/ArticleTableViewCell.h"
#include "cells/ImageTableViewCell.h"
#include "cells/VideoTableViewCell.h"
#include "kit/media/ImageLoader.h"

namespace mirthly::testing {
namespace {

// Height of one line of text under the fixed metrics. The name row and the title each add it to
// the offsets below, so every expected y and height is written as a constant plus T.
constexpr double T = 24;

class ChannelGeometryTest : public CellTest {
 protected:
  // Holds the image loader back for each test, so no picture arrives. Box sizes therefore come
  // only from the record's Img_Width and Img_Height, and the placeholder stays in place.
  kit::ImageLoader::Suspension noNetwork;
};

TEST_F(ChannelGeometryTest, PictureBoxFollowsTheFirstRuleThatApplies) {
  // The case gives the expected box height, the badge's image name ("" for none), and whether the
  // box fills and clips rather than fits.
  struct Case {
    const char* name;
    kit::Json size;
    const char* url;
    double boxHeight;
    const char* badge;
    bool aspectFill;
  };
  // On 320 × 568: W − 30 = 290, the screen's ratio 1.775.
  const Case cases[] = {
      {"ordinary", {{"Img_Width", 1000}, {"Img_Height", 1500}}, "/p.jpg", 435, "", false},
      {"long", {{"Img_Width", 1000}, {"Img_Height", 3000}}, "/p.jpg", 290, "long-chart", true},
      {"exactly the screen's ratio",
       {{"Img_Width", 320}, {"Img_Height", 568}},
       "/p.jpg",
       514.75,
       "",
       false},
      {"just above it",
       {{"Img_Width", 320}, {"Img_Height", 569}},
       "/p.jpg",
       290,
       "long-chart",
       true},
      {"tall GIF keeps its proportions",
       {{"Img_Width", 100}, {"Img_Height", 400}},
       "/g.gif",
       1160,
       "gif",
       false},
      {"sizes as text", {{"Img_Width", "200"}, {"Img_Height", "100"}}, "/p.jpg", 145, "", false},
      {"zero width", {{"Img_Width", 0}, {"Img_Height", 400}}, "/p.jpg", 0, "", false},
      {"zero width GIF", {{"Img_Width", 0}, {"Img_Height", 400}}, "/g.gif", 0, "gif", false},
      {"no sizes", kit::Json::object(), "/p.jpg", 0, "", false},
  };
  // The screen must be set before any cell is filled, since the box width W − 30 = 290 comes from
  // it. The ratio rule then runs as follows: 1000×1500 gives 290 × 1.5 = 435, and 320×568 sits
  // exactly at 1.775, giving 514.75. Only a ratio strictly above 1.775, such as 569/320, turns
  // into the 290 square with the long badge. A GIF keeps 290 × 4 = 1160. Sizes given as text
  // ("200", "100") are read as numbers, giving 145, and a zero or missing width gives 0.
  kit::Screen::main().setSize({320, 568});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // update() adds the case's size keys to the record, so the "no sizes" case leaves both keys
    // absent.
    kit::Json record = {{"Img_Content", "哈哈哈"}, {"Img_Url", c.url}};
    record.update(c.size);
    auto cell = filledCell<ImageTableViewCell>(kit::makeRecord(record));
    const RowParts p = partsOf(*cell);
    ASSERT_TRUE(p.media);
    EXPECT_EQ(p.memberName->frame().x(), 70);
    const kit::Rect box = p.media->frame();
    EXPECT_EQ(box.x(), 15);
    // The box starts 78 + 24 + 15 = 117 points down.
    EXPECT_DOUBLE_EQ(box.y(), 78 + T + 15);
    EXPECT_EQ(box.width(), 290);
    EXPECT_DOUBLE_EQ(box.height(), c.boxHeight);
    EXPECT_EQ(p.media->contentMode(),
              c.aspectFill ? kit::ContentMode::ScaleAspectFill : kit::ContentMode::ScaleAspectFit);
    EXPECT_EQ(p.media->clipsToBounds(), c.aspectFill);
    // The badge first, the waiting picture above it.
    const auto mark = p.media->viewWithTag(kRowMark);
    const auto placeholder = p.media->viewWithTag(kRowPlaceholder);
    EXPECT_EQ(imageName(mark), c.badge);
    EXPECT_EQ(imageName(placeholder), "placeHolderImage");
    EXPECT_EQ(p.media->subviews(), (std::vector<std::shared_ptr<kit::View>>{mark, placeholder}));
    // Without tags the upper hairline lies 15 under the box.
    EXPECT_TRUE(p.tagMenu->isHidden());
    EXPECT_DOUBLE_EQ(p.upline->frame().y(), box.maxY() + 15);
    // Row height is box plus fixed parts. For the ordinary case that is 133 + 24 + 435 + 15 = 607;
    // for the zero-width cases it is 172.
    EXPECT_DOUBLE_EQ(rowHeight(*cell), 133 + T + c.boxHeight + 15);
  }
}

// No screen size is set here, so the square 100×100 picture fills 345×345 on the 375-wide screen
// the article test's frames also assume.
TEST_F(ChannelGeometryTest, PictureRowAddsTheStripAndTheBannerBand) {
  kit::Json record = {{"Img_Content", "哈哈哈"}, {"Img_Url", "/p.jpg"},       {"Img_Width", 100},
                      {"Img_Height", 100},       {"propTagList", tagList(2)}, {"isShowAd", 1}};
  auto cell = filledCell<ImageTableViewCell>(kit::makeRecord(record));
  // Against the 133 base above, the two-tag strip adds 45 and the banner band 50: 178 + 24 + 345 +
  // 15 + 50 = 612.
  EXPECT_DOUBLE_EQ(rowHeight(*cell), 178 + T + 345 + 15 + 50);
}

TEST_F(ChannelGeometryTest, VideoCoverHasOneSizePerScreenAndTheRowGrowsWithTitleAndTags) {
  struct Case {
    double W;
    double cover;
  };
  // The cover heights fit (W − 30) × 160 / 345, for example 290 × 160 / 345 ≈ 134.49 and 384 × 160
  // / 345 ≈ 178.09. Hence the 0.005 tolerance.
  for (const Case c : {Case{320, 134.49}, Case{375, 160}, Case{414, 178.09}}) {
    SCOPED_TRACE(c.W);
    kit::Screen::main().setSize({c.W, 736});
    // Each width runs three times: with no extras, with three tags and with the banner.
    for (const kit::Json& extra : {kit::Json::object(), kit::Json{{"propTagList", tagList(3)}},
                                   kit::Json{{"isShowAd", 1}}}) {
      kit::Json record = {{"Vide_Title", "哈哈哈"}, {"Vide_BigImg", "/v.jpg"}};
      record.update(extra);
      auto cell = filledCell<VideoTableViewCell>(kit::makeRecord(record));
      const RowParts p = partsOf(*cell);
      const kit::Rect cover = p.media->frame();
      EXPECT_EQ(cover.x(), 15);
      // The cover starts at 93 + 24 = 117, the same y as the picture box.
      EXPECT_DOUBLE_EQ(cover.y(), 93 + T);
      EXPECT_EQ(cover.width(), c.W - 30);
      EXPECT_NEAR(cover.height(), c.cover, 0.005);
      EXPECT_EQ(p.memberName->frame().x(), 70);
      // The waiting picture and the "play" badge, centred on the cover.
      const auto& inCover = p.media->subviews();
      ASSERT_EQ(inCover.size(), 2u);
      EXPECT_EQ(inCover[0]->frame().size, (kit::Size{160, 160}));
      EXPECT_DOUBLE_EQ(inCover[0]->frame().midY(), cover.height() / 2);
      EXPECT_EQ(imageName(inCover[1]), "play");
      const double C = cover.height();
      // The base is 148, and the tag strip adds 45 (193) and the banner 50. For example, on 375
      // with no extras: 148 + 24 + 160 = 332.
      const double expected = (extra.contains("propTagList") ? 193 : 148) + T + C +
                              (extra.contains("isShowAd") ? 50 : 0);
      EXPECT_DOUBLE_EQ(rowHeight(*cell), expected);
    }
  }
}

TEST_F(ChannelGeometryTest, ArticleRowIsFixedAndTheBannerRowFiftyHigher) {
  auto article = [](const kit::Json& extra) {
    kit::Json record = {{"Arti_Title", "标题"}, {"Arti_Img", "/a.jpg"}, {"Arti_IPCount", 1234}};
    record.update(extra);
    return filledCell<ArticleTableViewCell>(kit::makeRecord(record));
  };
  auto cell = article(kit::Json::object());
  const auto& v = cell->contentView()->subviews();
  // The content view holds exactly seven parts in this order: a 0.5 hairline, an 8-high band, a
  // second hairline, a 70×70 picture with rounded corners, the 260×50 title, a 185×20 part, and
  // the 60×20 browse button.
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0]->frame(), (kit::Rect{0, 0, 375, 0.5}));
  EXPECT_EQ(v[1]->frame(), (kit::Rect{0, 0.5, 375, 8}));
  EXPECT_EQ(v[2]->frame(), (kit::Rect{0, 8.5, 375, 0.5}));
  EXPECT_EQ(v[3]->frame(), (kit::Rect{15, 24, 70, 70}));
  EXPECT_EQ(v[3]->layer()->cornerRadius(), 3);
  EXPECT_EQ(v[4]->frame(), (kit::Rect{100, 24, 260, 50}));
  EXPECT_EQ(v[5]->frame(), (kit::Rect{100, 74, 185, 20}));
  EXPECT_EQ(v[6]->frame(), (kit::Rect{300, 74, 60, 20}));
  auto browse = std::dynamic_pointer_cast<kit::Button>(v[6]);
  EXPECT_EQ(browse->titleForState(0), "1234");
  // The browse button shows Arti_IPCount as its title and is disabled, so it only displays the
  // count.
  EXPECT_FALSE(browse->isEnabled());
  EXPECT_EQ(browse->imageForState(0)->name(), "browse");
  EXPECT_DOUBLE_EQ(rowHeight(*cell), 109);
  // The banner adds exactly 50 to the fixed 109.
  EXPECT_DOUBLE_EQ(rowHeight(*article({{"isShowAd", 1}})), 159);
  // A long title is cut by the fixed height: the row does not grow.
  auto longTitle = article({{"Arti_Title", std::string(400, 'x')}, {"Arti_IPCount", "88"}});
  EXPECT_DOUBLE_EQ(rowHeight(*longTitle), 109);
  // The title label keeps its 50-point height whatever the text length, and a count given as text
  // ("88") is shown unchanged.
  EXPECT_EQ(longTitle->contentView()->viewWithTag(kRowContentLabel)->frame().height(), 50);
  EXPECT_EQ(std::dynamic_pointer_cast<kit::Button>(
                longTitle->contentView()->viewWithTag(kRowBrowseButton))
                ->titleForState(0),
            "88");
}

}  // namespace
}  // namespace mirthly::testing
