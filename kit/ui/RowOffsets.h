#pragma once
// Where a table's parts stand, top to bottom: the table's header view, then per section its
// header, its rows and its footer, then the table's footer view.
//
// Row heights are asked of a HeightOf as they are needed, always in order, so the rows measured
// are the first ones of the table: every measured row stands where its exact height puts it and
// never moves once it has been shown. Rows not measured yet count at the average height of the
// measured rows of their section (or at the fallback estimate while none is), for the content
// height only, which grows or shrinks a little as they are measured.
//
// Asking a height may start everything over (a data source that reloads its table while it is
// asked): the measuring calls then stop at once and say so, and the caller's indexes no longer
// hold.

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/ui/IndexPath.h"

namespace kit {

class RowOffsets {
 public:
  using HeightOf = std::function<double(const IndexPath& indexPath)>;

  struct SectionSize {
    long rows = 0;
    double headerHeight = 0;
    double footerHeight = 0;
  };

  // What a measuring call did.
  enum class Measured {
    // Every row asked for was measured already.
    Nothing,
    Rows,
    // The offsets were started over while a height was asked.
    StartedOver,
  };

  // Starts over with these sections, nothing measured.
  void reset(std::vector<SectionSize> sections, double fallbackEstimate);
  void setTableHeaderHeight(double height);
  void setTableFooterHeight(double height);
  double tableHeaderHeight() const { return tableHeaderHeight_; }
  double tableFooterHeight() const { return tableFooterHeight_; }

  long sectionCount() const { return static_cast<long>(sections_.size()); }
  // 0 for a section that does not exist.
  long rowCount(long section) const;
  bool isValid(const IndexPath& indexPath) const;
  // How many of a section's first rows are measured.
  long measuredRows(long section) const;
  bool isMeasured(const IndexPath& indexPath) const;

  // Measures the first `count` rows of the table, in order.
  Measured measureFirstRows(long count, const HeightOf& heightOf);
  // Measures, in order, every row of the sections before `section` and its rows before `end`.
  Measured measureRowsBefore(long section, long end, const HeightOf& heightOf);
  // The first row of `section` whose bottom lies below `y` (relative to its first row), measuring
  // rows until it is found; the section's row count when there is none; -1 when the offsets
  // started over meanwhile.
  long firstRowEndingBelow(long section, double y, const HeightOf& heightOf);
  // A measured row's new height; true when it changed (the rows below it move).
  bool replaceHeight(const IndexPath& indexPath, double height);

  // In the table's content coordinates.
  double sectionTop(long section) const { return tops_[static_cast<size_t>(section)]; }
  double sectionHeight(long section) const;
  double headerHeight(long section) const { return at(section).size.headerHeight; }
  double footerHeight(long section) const { return at(section).size.footerHeight; }
  // The top of a section's first row.
  double rowsTop(long section) const { return sectionTop(section) + headerHeight(section); }
  // Of a measured row (or, for the top, the row just after the measured ones).
  double rowTop(const IndexPath& indexPath) const;
  double rowHeight(const IndexPath& indexPath) const;
  double contentHeight() const;

 private:
  struct Section {
    SectionSize size;
    // rowTops[i] is the top of row i relative to the first row, for the measured rows; one more
    // entry: the bottom of the last measured row.
    std::vector<double> rowTops{0.0};
    long measured() const { return static_cast<long>(rowTops.size()) - 1; }
  };
  const Section& at(long section) const { return sections_[static_cast<size_t>(section)]; }
  double estimate(const Section& section) const;
  double rowsHeight(const Section& section) const;
  void recomputeTops();

  std::vector<Section> sections_;
  // The top of each section, and one more entry: the end of the last one.
  std::vector<double> tops_{0.0};
  double fallbackEstimate_ = 44;
  double tableHeaderHeight_ = 0;
  double tableFooterHeight_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace kit
