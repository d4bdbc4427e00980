/*
 * Keeps two levels of running sums: each section's rowTops holds the bottoms of its measured rows,
 * and tops_ holds each section's top from the table header down. Measuring appends heights in
 * order through the HeightOf callback and checks generation_ after every call, so a reset made
 * inside the callback stops the loop. Unmeasured rows count in section heights at an estimate, so
 * tops_ is rebuilt after every change to the measured rows.
 */
#include "kit/ui/RowOffsets.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {
// Heights come from outside the table: only a finite, non-negative one is a height.
double usable(double height) { return std::isfinite(height) ? std::max(0.0, height) : 0.0; }
}  // namespace

void RowOffsets::reset(std::vector<SectionSize> sections, double fallbackEstimate) {
  // The bump is how a measuring loop, whose callback reset the table, learns to stop.
  ++generation_;
  sections_.clear();
  sections_.reserve(sections.size());
  for (SectionSize& size : sections) {
    size.rows = std::max(0L, size.rows);
    size.headerHeight = usable(size.headerHeight);
    size.footerHeight = usable(size.footerHeight);
    sections_.push_back({size, {0.0}});
  }
  fallbackEstimate_ = fallbackEstimate > 0 ? fallbackEstimate : 44;
  recomputeTops();
}

void RowOffsets::setTableHeaderHeight(double height) {
  tableHeaderHeight_ = usable(height);
  recomputeTops();
}

void RowOffsets::setTableFooterHeight(double height) { tableFooterHeight_ = usable(height); }

long RowOffsets::rowCount(long section) const {
  return section >= 0 && section < sectionCount() ? at(section).size.rows : 0;
}

bool RowOffsets::isValid(const IndexPath& indexPath) const {
  return indexPath.row >= 0 && indexPath.row < rowCount(indexPath.section);
}

long RowOffsets::measuredRows(long section) const {
  return section >= 0 && section < sectionCount() ? at(section).measured() : 0;
}

bool RowOffsets::isMeasured(const IndexPath& indexPath) const {
  return isValid(indexPath) && indexPath.row < at(indexPath.section).measured();
}

RowOffsets::Measured RowOffsets::measureFirstRows(long count, const HeightOf& heightOf) {
  Measured result = Measured::Nothing;
  // The count runs across sections: with sections of 3 and 5 rows and a count of 6, section 0 is
  // measured whole and section 1 gets its first 3 rows.
  for (long s = 0; s < sectionCount() && count > 0; ++s) {
    const long rows = std::min(rowCount(s), count);
    const Measured step = measureRowsBefore(s, rows, heightOf);
    if (step == Measured::StartedOver) return step;
    if (step == Measured::Rows) result = step;
    count -= rows;
  }
  return result;
}

RowOffsets::Measured RowOffsets::measureRowsBefore(long section, long end,
                                                   const HeightOf& heightOf) {
  // Saved before any callback, so a reset inside heightOf, which bumps generation_, is seen right
  // after that call.
  const auto generation = generation_;
  bool measuredAny = false;
  for (long s = 0; s <= section && s < sectionCount(); ++s) {
    const long until = s < section ? rowCount(s) : std::min(end, rowCount(s));
    while (at(s).measured() < until) {
      // Only the next unmeasured row is ever asked, which keeps the measured rows a prefix of each
      // section.
      const double height = usable(heightOf({s, at(s).measured()}));
      if (generation_ != generation) return Measured::StartedOver;
      auto& tops = sections_[static_cast<size_t>(s)].rowTops;
      tops.push_back(tops.back() + height);
      measuredAny = true;
    }
  }
  if (!measuredAny) return Measured::Nothing;
  recomputeTops();
  return Measured::Rows;
}

long RowOffsets::firstRowEndingBelow(long section, double y, const HeightOf& heightOf) {
  for (;;) {
    if (section < 0 || section >= sectionCount()) return 0;
    const Section& s = at(section);
    // Measured rows by binary search on their bottoms; after them, one row measured at a time.
    auto it = std::upper_bound(s.rowTops.begin() + 1, s.rowTops.end(), y);
    if (it != s.rowTops.end()) return static_cast<long>(it - s.rowTops.begin()) - 1;
    if (s.measured() >= s.size.rows) return s.size.rows;
    if (measureRowsBefore(section, s.measured() + 1, heightOf) == Measured::StartedOver) return -1;
  }
}

bool RowOffsets::replaceHeight(const IndexPath& indexPath, double height) {
  if (!isMeasured(indexPath)) return false;
  auto& tops = sections_[static_cast<size_t>(indexPath.section)].rowTops;
  const auto row = static_cast<size_t>(indexPath.row);
  // The delta is the new height minus the old, and every later top in the section shifts by it;
  // row 1 going from 40 to 50 adds 10 to tops[2] onward.
  const double delta = usable(height) - (tops[row + 1] - tops[row]);
  if (delta == 0) return false;
  for (size_t r = row + 1; r < tops.size(); ++r) tops[r] += delta;
  recomputeTops();
  return true;
}

double RowOffsets::estimate(const Section& section) const {
  const long measured = section.measured();
  const double average = measured > 0 ? section.rowTops.back() / static_cast<double>(measured) : 0;
  return average > 0 ? average : fallbackEstimate_;
}

double RowOffsets::rowsHeight(const Section& section) const {
  const long unmeasured = section.size.rows - section.measured();
  // A section of 10 rows whose 3 measured rows sum to 120 estimates 40 per row, giving 120 + 7 ×
  // 40 = 400.
  return section.rowTops.back() + static_cast<double>(unmeasured) * estimate(section);
}

double RowOffsets::sectionHeight(long section) const {
  const Section& s = at(section);
  return s.size.headerHeight + rowsHeight(s) + s.size.footerHeight;
}

double RowOffsets::rowTop(const IndexPath& indexPath) const {
  return rowsTop(indexPath.section) +
         at(indexPath.section).rowTops[static_cast<size_t>(indexPath.row)];
}

double RowOffsets::rowHeight(const IndexPath& indexPath) const {
  const auto& tops = at(indexPath.section).rowTops;
  const auto row = static_cast<size_t>(indexPath.row);
  return tops[row + 1] - tops[row];
}

void RowOffsets::recomputeTops() {
  // tops_ starts at the bottom of the table header and gains one entry per section; the table
  // footer stays out of it, so setTableFooterHeight needs no rebuild.
  tops_.assign(1, tableHeaderHeight_);
  for (long s = 0; s < sectionCount(); ++s) tops_.push_back(tops_.back() + sectionHeight(s));
}

double RowOffsets::contentHeight() const { return tops_.back() + tableFooterHeight_; }

}  // namespace kit
