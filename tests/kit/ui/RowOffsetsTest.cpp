// Where a table's sections, headers and rows stand, without a table: rows measured in order as
// they are needed, the estimate for the rest, a row's new height, and a height that starts
// everything over.

#include "kit/ui/RowOffsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kit {
namespace {

// Row r of any section is 10 * (r + 1) high; every ask is recorded.
struct Heights {
  std::vector<IndexPath> asked;
  RowOffsets::HeightOf fn() {
    return [this](const IndexPath& p) {
      asked.push_back(p);
      return 10.0 * static_cast<double>(p.row + 1);
    };
  }
};

TEST(RowOffsetsTest, SectionsHeadersAndFootersStandOneAfterTheOtherBelowTheTableHeader) {
  RowOffsets offsets;
  offsets.setTableHeaderHeight(30);
  offsets.reset({{2, 5, 7}, {1, 0, 3}}, 44);
  offsets.setTableFooterHeight(11);
  Heights heights;
  EXPECT_EQ(offsets.measureFirstRows(100, heights.fn()), RowOffsets::Measured::Rows);
  EXPECT_EQ(heights.asked, (std::vector<IndexPath>{{0, 0}, {0, 1}, {1, 0}}));
  EXPECT_EQ(offsets.sectionTop(0), 30);
  EXPECT_EQ(offsets.rowsTop(0), 35);
  EXPECT_EQ(offsets.rowTop({0, 1}), 45);
  EXPECT_EQ(offsets.rowHeight({0, 1}), 20);
  // 5 + 10 + 20 + 7
  EXPECT_EQ(offsets.sectionHeight(0), 42);
  EXPECT_EQ(offsets.sectionTop(1), 72);
  EXPECT_EQ(offsets.rowTop({1, 0}), 72);
  EXPECT_EQ(offsets.contentHeight(), 72 + 10 + 3 + 11);
  // Measured already: nothing more is asked.
  EXPECT_EQ(offsets.measureRowsBefore(1, 1, heights.fn()), RowOffsets::Measured::Nothing);
  EXPECT_EQ(heights.asked.size(), 3u);
}

TEST(RowOffsetsTest, RowsNotMeasuredCountAtTheAverageOfTheMeasuredOnesUntilTheyComeIntoView) {
  RowOffsets offsets;
  offsets.reset({{1000, 0, 0}}, 44);
  Heights heights;
  // Nothing measured: the fallback estimate.
  EXPECT_EQ(offsets.contentHeight(), 44000);
  offsets.measureFirstRows(2, heights.fn());
  // 10 + 20 measured, 998 more at their average of 15.
  EXPECT_EQ(offsets.contentHeight(), 30 + 998 * 15);
  // The row below y = 65 is found by measuring rows one at a time up to it: 10+20+30 = 60 ends
  // row 2, row 3 (40 high) spans 60..100.
  EXPECT_EQ(offsets.firstRowEndingBelow(0, 65, heights.fn()), 3);
  EXPECT_EQ(offsets.measuredRows(0), 4);
  EXPECT_EQ(heights.asked.size(), 4u);
  // Found again by binary search, without asking.
  EXPECT_EQ(offsets.firstRowEndingBelow(0, 5, heights.fn()), 0);
  EXPECT_EQ(heights.asked.size(), 4u);
  // Past the last row of a short section: its row count.
  RowOffsets shortOne;
  shortOne.reset({{2, 0, 0}}, 44);
  EXPECT_EQ(shortOne.firstRowEndingBelow(0, 1000, heights.fn()), 2);
}

TEST(RowOffsetsTest, ANewHeightMovesTheRowsBelowAndAnUnmeasuredRowWaitsForItsTurn) {
  RowOffsets offsets;
  offsets.reset({{3, 0, 0}, {1, 0, 0}}, 44);
  Heights heights;
  offsets.measureFirstRows(4, heights.fn());
  EXPECT_TRUE(offsets.replaceHeight({0, 0}, 25));
  EXPECT_EQ(offsets.rowTop({0, 1}), 25);
  EXPECT_EQ(offsets.rowTop({0, 2}), 45);
  EXPECT_EQ(offsets.sectionTop(1), 75);
  EXPECT_FALSE(offsets.replaceHeight({0, 0}, 25));
  RowOffsets partly;
  partly.reset({{3, 0, 0}}, 44);
  partly.measureFirstRows(1, heights.fn());
  EXPECT_FALSE(partly.replaceHeight({0, 2}, 99));
  EXPECT_EQ(partly.measuredRows(0), 1);
}

TEST(RowOffsetsTest, HeightsThatAreNoHeightsCountAsNothing) {
  RowOffsets offsets;
  offsets.reset({{3, -5, NAN}}, 44);
  const double answers[] = {-20, INFINITY, NAN};
  int i = 0;
  offsets.measureFirstRows(3, [&](const IndexPath&) { return answers[i++]; });
  EXPECT_EQ(offsets.sectionHeight(0), 0);
  EXPECT_EQ(offsets.contentHeight(), 0);
  EXPECT_FALSE(offsets.isValid({0, 3}));
  EXPECT_FALSE(offsets.isValid({1, 0}));
  EXPECT_EQ(offsets.rowCount(-1), 0);
}

TEST(RowOffsetsTest, AHeightAskThatStartsOverStopsTheMeasuringAtOnce) {
  RowOffsets offsets;
  offsets.reset({{5, 0, 0}}, 44);
  int asks = 0;
  auto reloading = [&](const IndexPath&) {
    ++asks;
    offsets.reset({{1, 0, 0}}, 44);
    return 10.0;
  };
  EXPECT_EQ(offsets.measureFirstRows(5, reloading), RowOffsets::Measured::StartedOver);
  EXPECT_EQ(asks, 1);
  EXPECT_EQ(offsets.rowCount(0), 1);
  EXPECT_EQ(offsets.measuredRows(0), 0);
  offsets.reset({{5, 0, 0}}, 44);
  EXPECT_EQ(offsets.firstRowEndingBelow(0, 100, reloading), -1);
}

}  // namespace
}  // namespace kit
