#include "kit/layout/RowHeights.h"

#include <gtest/gtest.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/Dispatch.h"
#include "kit/layout/LayoutRules.h"
#include "kit/media/ImageLoader.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/TableView.h"

namespace kit {
namespace {

// A row whose text block is 20 points per line of the record, with a 50-point band under the
// hairline on banner rows: the shape of the app's content rows.
class TextRow : public TableViewCell {
 public:
  static int fills;
  static bool measuringSeen;
  static std::shared_ptr<TextRow> create(TableViewCellStyle style, const std::string& id) {
    auto row = std::make_shared<TextRow>(style, id);
    row->setup();
    return row;
  }
  using TableViewCell::TableViewCell;

  void setup() {
    text_ = View::create();
    downline_ = View::create();
    contentView()->addSubview(text_);
    contentView()->addSubview(downline_);
    LayoutRules::of(*text_).top(10).left(15).width(345);
    LayoutRules::of(*downline_).below(text_, 15).left(0).width(375).height(0.5);
  }
  void setItem(const Record& item) {
    ++fills;
    measuringSeen = measuringSeen || RowHeights::isMeasuring();
    LayoutRules::of(*text_).height(20 * intValue(item, "lines"));
    LayoutRules::of(*this).autoHeight(downline_, boolValue(item, "isShowAd") ? 50 : 0);
  }

 private:
  std::shared_ptr<View> text_;
  std::shared_ptr<View> downline_;
};
int TextRow::fills = 0;
bool TextRow::measuringSeen = false;

TEST(RowHeightsTest, MeasuresARecordThroughTheItemKeyPathAndKeepsItForItsLifetime) {
  testing::TestHome home;
  auto table = TableView::create({0, 0, 375, 667});
  auto& heights = RowHeights::of(*table);
  EXPECT_EQ(&heights, &RowHeights::of(*table));
  EXPECT_EQ(heights.heightForRow({0, 0}, makeRecord({{"lines", 1}}), "item"), 0);  // no class yet

  heights.startWithCellClass<TextRow>(375);
  struct Case {
    int lines;
    int ad;
    double height;
  };
  for (const Case c : {Case{1, 0, 10 + 20 + 15 + 0.5}, Case{3, 0, 10 + 60 + 15 + 0.5},
                       Case{3, 1, 10 + 60 + 15 + 0.5 + 50}, Case{0, 0, 25.5}}) {
    auto record = makeRecord({{"lines", c.lines}, {"isShowAd", c.ad}});
    EXPECT_DOUBLE_EQ(heights.heightForRow({0, 0}, record, "item"), c.height);
  }
  EXPECT_TRUE(TextRow::measuringSeen);
  EXPECT_FALSE(RowHeights::isMeasuring());
  EXPECT_EQ(heights.measuringCell()->frame().width(), 375);

  // Kept per record: the same record is not filled again, an equal copy is.
  auto record = makeRecord({{"lines", 2}});
  heights.heightForRow({0, 1}, record, "item");
  const int fills = TextRow::fills;
  heights.heightForRow({0, 1}, record, "item");
  EXPECT_EQ(TextRow::fills, fills);
  heights.heightForRow({0, 1}, mutableCopy(record), "item");
  EXPECT_EQ(TextRow::fills, fills + 1);

  // A reload forgets: a record changed in place is measured anew.
  (*record)["lines"] = 4;
  EXPECT_DOUBLE_EQ(heights.heightForRow({0, 1}, record, "item"), 10 + 40 + 15 + 0.5);
  table->reloadData();
  EXPECT_DOUBLE_EQ(heights.heightForRow({0, 1}, record, "item"), 10 + 80 + 15 + 0.5);
  EXPECT_EQ(heights.heightForRow({0, 1}, record, "other"), 0);

  // Kept for as long as the record lives when the data source says so: a reload after a page
  // measures only the records it brought.
  heights.setLifetime(RowHeights::Lifetime::WhileRecordLives);
  (*record)["lines"] = 1;
  table->reloadData();
  EXPECT_DOUBLE_EQ(heights.heightForRow({0, 1}, record, "item"), 10 + 80 + 15 + 0.5);
  // A change of width still measures anew.
  heights.startWithCellClass<TextRow>(300);
  EXPECT_DOUBLE_EQ(heights.heightForRow({0, 1}, record, "item"), 10 + 20 + 15 + 0.5);
}

// A long list whose records all live: each is filled once, and the sweeps for dead records look
// at each cache entry only a few times in all, as the cache doubles between two sweeps: the time
// to measure the list grows with its length, not with its square.
TEST(RowHeightsTest, ALongListOfLiveRecordsIsMeasuredInLinearTime) {
  testing::TestHome home;
  auto table = TableView::create({0, 0, 375, 667});
  auto& heights = RowHeights::of(*table);
  heights.startWithCellClass<TextRow>(375);
  constexpr int kRows = 10000;
  std::vector<Record> records;
  for (int i = 0; i < kRows; ++i) records.push_back(makeRecord({{"lines", i % 4}}));
  const int fillsBefore = TextRow::fills;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kRows; ++i) heights.heightForRow({0, i}, records[i], "item");
  }
  EXPECT_EQ(TextRow::fills - fillsBefore, kRows);
  EXPECT_GT(heights.sweptEntries(), 0u);
  EXPECT_LE(heights.sweptEntries(), 2u * kRows);
}

// A row that loads its picture from `setItem`, as the app's picture rows do.
class PictureRow : public TableViewCell {
 public:
  static int completions;
  static std::shared_ptr<PictureRow> create(TableViewCellStyle style, const std::string& id) {
    auto row = std::make_shared<PictureRow>(style, id);
    row->picture_ = View::create();
    row->contentView()->addSubview(row->picture_);
    LayoutRules::of(*row->picture_).top(0).left(0).width(100).height(80);
    LayoutRules::of(*row).autoHeight(row->picture_, 10);
    return row;
  }
  using TableViewCell::TableViewCell;

  void setItem(const Record& item) {
    ImageLoader::shared().loadImage(
        picture_, "", stringValue(item, "url"), nullptr, ImageLoadRetryFailed,
        [](const ImagePtr&) {}, {},
        [](const ImagePtr&, const HttpError*, ImageCacheType, const std::string&) {
          ++completions;
        });
  }

 private:
  std::shared_ptr<View> picture_;
};
int PictureRow::completions = 0;

TEST(RowHeightsTest, TheMeasuringCellStartsNoImageLoads) {
  PictureRow::completions = 0;
  testing::TestHome home;
  testing::FakeTransport network;
  auto table = TableView::create({0, 0, 375, 667});
  auto& heights = RowHeights::of(*table);
  heights.startWithCellClass<PictureRow>(375);
  auto record = makeRecord({{"url", "http://images.test/upload/a.jpg"}});

  EXPECT_DOUBLE_EQ(heights.heightForRow({0, 0}, record, "item"), 90);
  dispatch::global().waitIdle();
  home.advance(1);
  EXPECT_TRUE(network.requests().empty());
  EXPECT_EQ(PictureRow::completions, 0);

  // The same row shown for real does load.
  auto shown = PictureRow::create(TableViewCellStyle::Default, "row");
  shown->setItem(record);
  RunLoop::main().runUntil(
      [&] {
        home.advance(0.01);
        return !network.requests().empty();
      },
      5);
  EXPECT_EQ(network.requests().size(), 1u);
}

}  // namespace
}  // namespace kit
