#include "kit/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace kit {

TableView::TableView(const Rect& frame) : ScrollView(frame) {
  // Lists bounce vertically even when short, so an empty list can still be pulled down.
  setAlwaysBounceVertical(true);
  setBackgroundColor(Color::white());
}

TableView::~TableView() = default;

std::shared_ptr<TableView> TableView::create(const Rect& frame) {
  return std::make_shared<TableView>(frame);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  std::weak_ptr<ScrollViewDelegate> asScroll;
  if (auto strong = delegate.lock())
    asScroll = std::static_pointer_cast<ScrollViewDelegate>(strong);
  tableDelegate_ = std::move(delegate);
  ScrollView::setDelegate(asScroll);
  loaded_ = false;
  setNeedsLayout();
}

// --- Cells ---

void TableView::registerClass(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
  if (auto cell = reusePool_.take(identifier)) return cell;
  auto factory = factories_.find(identifier);
  if (factory != factories_.end() && factory->second) return factory->second(identifier);
  return nullptr;
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
  cell->removeFromSuperview();
  reusePool_.give(cell);
}

// --- Data ---

long TableView::numberOfRowsInSection(long section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return sections_[section].rows;
}

double TableView::askRowHeight(const IndexPath& indexPath) {
  double height = rowHeight_;
  if (auto d = tableDelegate()) {
    double answer = 0;
    if (d->heightForRowAtIndexPath(*this, indexPath, answer)) height = answer;
  }
  return std::isfinite(height) ? std::max(0.0, height) : 0.0;
}

void TableView::rebuildSections() {
  auto source = dataSource();
  auto d = tableDelegate();
  std::vector<Section> sections;
  const long count = source ? std::max(0L, source->numberOfSectionsInTableView(*this)) : 0;
  sections.resize(count);
  // Counts first, then heights: a data source may change its records while heights are asked,
  // but not the counts it just gave.
  for (long s = 0; s < count; ++s)
    sections[s].rows = std::max(0L, source->numberOfRowsInSection(*this, s));
  for (long s = 0; s < count; ++s) {
    Section& section = sections[s];
    double h = 0;
    if (d && d->heightForHeaderInSection(*this, s, h)) section.headerHeight = std::max(0.0, h);
    h = 0;
    if (d && d->heightForFooterInSection(*this, s, h)) section.footerHeight = std::max(0.0, h);
    section.fallbackEstimate = rowHeight_ > 0 ? rowHeight_ : 44;
  }
  sections_ = std::move(sections);
  // The first rows at once, in order; a long list's other rows as they are needed.
  long budget = kRowsMeasuredAtReload;
  for (long s = 0; s < count && budget > 0; ++s) {
    const long rows = std::min(sections_[s].rows, budget);
    budget -= rows;
    for (long r = 0; r < rows; ++r)
      sections_[s].rowTops.push_back(sections_[s].rowTops.back() + askRowHeight({s, r}));
    if (!sections_[s].fullyMeasured()) break;
  }
  recomputeOffsets();
}

bool TableView::measureRowsBefore(long s, long end) {
  const auto generation = reloadGeneration_;
  bool measuredAny = false;
  for (long earlier = 0; earlier <= s && earlier < numberOfSections(); ++earlier) {
    const long until =
        earlier < s ? sections_[earlier].rows : std::min(end, sections_[earlier].rows);
    while (sections_[earlier].measured() < until) {
      const long row = sections_[earlier].measured();
      const double height = askRowHeight({earlier, row});
      // A delegate that reloads the table while it is asked has measured it anew.
      if (reloadGeneration_ != generation) return true;
      sections_[earlier].rowTops.push_back(sections_[earlier].rowTops.back() + height);
      measuredAny = true;
    }
  }
  if (measuredAny) recomputeOffsets();
  return measuredAny;
}

long TableView::firstRowEndingBelow(long s, double y) {
  for (;;) {
    if (s >= numberOfSections()) return 0;
    const Section& section = sections_[s];
    // Measured rows by binary search on their bottoms; after them, one row measured at a time.
    auto it = std::upper_bound(section.rowTops.begin() + 1, section.rowTops.end(), y);
    if (it != section.rowTops.end()) return static_cast<long>(it - section.rowTops.begin()) - 1;
    if (section.fullyMeasured()) return section.rows;
    const long next = section.measured() + 1;
    measureRowsBefore(s, next);
    if (s >= numberOfSections() || sections_[s].measured() < next) return 0;
  }
}

void TableView::recomputeOffsets() {
  double y = tableHeaderHeight_;
  for (Section& section : sections_) {
    section.top = y;
    y += section.height();
  }
  updateContentSize();
}

void TableView::updateContentSize() {
  double height = tableHeaderHeight_ + tableFooterHeight_;
  for (const Section& section : sections_) height += section.height();
  setContentSize({bounds().width(), height});
}

void TableView::reloadData() {
  auto keepAlive = weak_from_this().lock();
  loaded_ = true;
  for (auto& [path, cell] : std::map<IndexPath, std::shared_ptr<TableViewCell>>(visible_))
    recycle(cell);
  visible_.clear();
  for (auto& [section, view] : visibleHeaders_) view->removeFromSuperview();
  for (auto& [section, view] : visibleFooters_) view->removeFromSuperview();
  visibleHeaders_.clear();
  visibleFooters_.clear();
  touchedRow_.reset();
  if (selected_ && !isValid(*selected_)) selected_.reset();
  ++reloadGeneration_;
  rebuildSections();
  if (selected_ && !isValid(*selected_)) selected_.reset();
  rowsDirty_ = true;
  setNeedsLayout();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation /*animation*/) {
  if (!loaded_) {
    reloadData();
    return;
  }
  ++reloadGeneration_;
  std::set<long> touchedSections;
  for (const IndexPath& path : indexPaths) {
    if (!isValid(path)) continue;
    Section& section = sections_[path.section];
    // A row not measured yet is measured when it is needed, with its new content then.
    const bool measured = path.row < section.measured();
    const double oldHeight =
        measured ? section.rowTops[path.row + 1] - section.rowTops[path.row] : 0;
    const double newHeight = measured ? askRowHeight(path) : 0;
    if (newHeight != oldHeight) {
      const double delta = newHeight - oldHeight;
      for (size_t r = path.row + 1; r < section.rowTops.size(); ++r) section.rowTops[r] += delta;
      touchedSections.insert(path.section);
    }
    auto it = visible_.find(path);
    if (it != visible_.end()) {
      auto cell = it->second;
      visible_.erase(it);
      recycle(cell);
    }
  }
  if (!touchedSections.empty()) recomputeOffsets();
  rowsDirty_ = true;
  layoutRows();
}

bool TableView::isValid(const IndexPath& path) const {
  return path.section >= 0 && path.section < numberOfSections() && path.row >= 0 &&
         path.row < sections_[path.section].rows;
}

// --- Geometry ---

Rect TableView::rectForRowAtIndexPath(const IndexPath& path) {
  if (!loaded_) reloadData();
  if (!isValid(path)) return {};
  measureRowsBefore(path.section, path.row + 1);
  if (!isValid(path) || sections_[path.section].measured() <= path.row) return {};
  const Section& section = sections_[path.section];
  const double top = section.rowsTop() + section.rowTops[path.row];
  return {0, top, bounds().width(), section.rowTops[path.row + 1] - section.rowTops[path.row]};
}

Rect TableView::rectForSection(long s) {
  if (!loaded_) reloadData();
  if (s < 0 || s >= numberOfSections()) return {};
  return {0, sections_[s].top, bounds().width(), sections_[s].height()};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  if (!loaded_) reloadData();
  if (point.x < 0 || point.x >= bounds().width()) return std::nullopt;
  for (long s = 0; s < numberOfSections(); ++s) {
    measureRowsBefore(s, 0);
    if (s >= numberOfSections()) break;
    const double y = point.y - sections_[s].rowsTop();
    // Above this section's rows: above every later one's too.
    if (y < 0) break;
    const long row = firstRowEndingBelow(s, y);
    if (s < numberOfSections() && row < sections_[s].rows) return IndexPath{s, row};
  }
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  for (const auto& [path, visibleCell] : visible_) {
    if (visibleCell.get() == &cell) return path;
  }
  return std::nullopt;
}

void TableView::ensureRowsLaidOut() {
  if (!loaded_) reloadData();
  if (rowsDirty_ || needsLayout()) layoutRows();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) {
  ensureRowsLaidOut();
  auto it = visible_.find(path);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  ensureRowsLaidOut();
  std::vector<std::shared_ptr<TableViewCell>> cells;
  for (const auto& [path, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  ensureRowsLaidOut();
  std::vector<IndexPath> paths;
  for (const auto& [path, cell] : visible_) paths.push_back(path);
  return paths;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position,
                                       bool animated) {
  if (!loaded_) reloadData();
  if (!isValid(path)) return;
  const Rect row = rectForRowAtIndexPath(path);
  const double visible = bounds().height();
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  double y = contentOffset().y;
  switch (position) {
    case TableViewScrollPosition::Top:
      y = row.y();
      break;
    case TableViewScrollPosition::Middle:
      y = row.midY() - visible / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = row.maxY() - visible;
      break;
    case TableViewScrollPosition::None:
      scrollRectToVisible(row, animated);
      return;
  }
  y = std::max(min.y, std::min(y, max.y));
  setContentOffset({contentOffset().x, y}, animated);
}

// --- Table header and footer ---

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_ && tableHeaderView_ != view) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  tableHeaderHeight_ = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  if (tableHeaderView_) {
    tableHeaderView_->setFrame({0, 0, bounds().width(), tableHeaderHeight_});
    insertSubview(tableHeaderView_, 0);
  }
  recomputeOffsets();
  if (tableFooterView_) layoutHeaderFooterViews();
  rowsDirty_ = true;
  setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_ && tableFooterView_ != view) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  tableFooterHeight_ = tableFooterView_ ? tableFooterView_->frame().height() : 0;
  if (tableFooterView_) insertSubview(tableFooterView_, 0);
  recomputeOffsets();
  layoutHeaderFooterViews();
  rowsDirty_ = true;
  setNeedsLayout();
}

void TableView::layoutHeaderFooterViews() {
  const double width = bounds().width();
  if (tableHeaderView_) tableHeaderView_->setFrame({0, 0, width, tableHeaderHeight_});
  if (tableFooterView_) {
    tableFooterView_->setFrame(
        {0, contentSize().height - tableFooterHeight_, width, tableFooterHeight_});
  }
}

std::shared_ptr<View> TableView::headerViewForSection(long section) {
  ensureRowsLaidOut();
  auto it = visibleHeaders_.find(section);
  return it == visibleHeaders_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(long section) {
  ensureRowsLaidOut();
  auto it = visibleFooters_.find(section);
  return it == visibleFooters_.end() ? nullptr : it->second;
}

// --- Separators ---

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  for (auto& [path, cell] : visible_) configureSeparator(*cell);
}

void TableView::setSeparatorInset(const EdgeInsets& insets) {
  separatorInset_ = insets;
  for (auto& [path, cell] : visible_) configureSeparator(*cell);
}

void TableView::setSeparatorColor(Color color) {
  separatorColor_ = color;
  for (auto& [path, cell] : visible_) configureSeparator(*cell);
}

void TableView::configureSeparator(TableViewCell& cell) {
  cell.setSeparator(separatorStyle_ == TableViewCellSeparatorStyle::SingleLine,
                    separatorInset_.left, separatorColor_);
}

// --- Layout ---

void TableView::boundsSizeDidChange(Size oldSize) {
  ScrollView::boundsSizeDidChange(oldSize);
  if (oldSize.width != bounds().width() && loaded_) {
    updateContentSize();
    layoutHeaderFooterViews();
  }
  rowsDirty_ = true;
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  if (!loaded_) reloadData();
  layoutRows();
}

void TableView::layoutRows() {
  if (layingOut_) return;
  layingOut_ = true;
  auto keepAlive = weak_from_this().lock();
  rowsDirty_ = false;
  const double width = bounds().width();
  const double top = contentOffset().y;
  const double bottom = top + bounds().height();

  // Which rows are in view: sections by their extent, rows by binary search on their tops.
  std::vector<IndexPath> wanted;
  long firstSection = -1, lastSection = -2;
  // Rows are measured here as they come into view, in order: a section is reached only when
  // the ones above it are measured to the bottom of the view or to their end.
  for (long s = 0; s < numberOfSections(); ++s) {
    if (sections_[s].top >= bottom) break;
    measureRowsBefore(s, 0);
    if (s >= numberOfSections()) break;
    const double from = top - sections_[s].rowsTop();
    const double to = bottom - sections_[s].rowsTop();
    for (long row = firstRowEndingBelow(s, from); s < numberOfSections() && row < sections_[s].rows;
         ++row) {
      measureRowsBefore(s, row + 1);
      if (s >= numberOfSections() || sections_[s].measured() <= row) break;
      const Section& section = sections_[s];
      if (section.rowTops[row] >= to) break;
      // Rows of no height are never shown.
      if (section.rowTops[row + 1] - section.rowTops[row] <= 0) continue;
      if (section.rowTops[row + 1] <= from) continue;
      wanted.push_back({s, row});
    }
    if (s >= numberOfSections()) break;
    const Section& section = sections_[s];
    if (section.top >= bottom) break;
    if (section.top + section.height() <= top) continue;
    if (firstSection < 0) firstSection = s;
    lastSection = s;
  }

  // Rows that left the view go back to the pool first, so their cells can serve the new ones.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
      auto cell = it->second;
      it = visible_.erase(it);
      recycle(cell);
    } else {
      ++it;
    }
  }

  auto source = dataSource();
  for (const IndexPath& path : wanted) {
    const Rect frame = rectForRowAtIndexPath(path);
    auto it = visible_.find(path);
    if (it != visible_.end()) {
      it->second->setFrame({0, frame.y(), width, frame.height()});
      continue;
    }
    if (!source) break;
    auto cell = source->cellForRowAtIndexPath(*this, path);
    if (!cell) continue;
    // The data source may have reloaded the table meanwhile.
    if (!isValid(path) || visible_.count(path)) continue;
    cell->setFrame({0, frame.y(), width, frame.height()});
    configureSeparator(*cell);
    cell->setSelected(selected_ && *selected_ == path);
    // Cells lie below the section headers and the table's own subviews added later.
    insertSubview(cell, tableHeaderView_ ? 1 : 0);
    visible_[path] = cell;
    if (auto d = tableDelegate()) d->willDisplayCell(*this, *cell, path);
  }
  for (auto& [path, cell] : visible_) cell->layoutIfNeeded();

  placeSectionHeaders(firstSection, lastSection);
  layoutHeaderFooterViews();
  layingOut_ = false;
}

void TableView::placeSectionHeaders(long first, long last) {
  auto d = tableDelegate();
  const double width = bounds().width();
  // The top edge below which a floating header stays while its section is in view.
  const double floor = contentOffset().y + contentInset().top;
  auto drop = [&](std::map<long, std::shared_ptr<View>>& views) {
    for (auto it = views.begin(); it != views.end();) {
      if (it->first < first || it->first > last) {
        it->second->removeFromSuperview();
        it = views.erase(it);
      } else {
        ++it;
      }
    }
  };
  drop(visibleHeaders_);
  drop(visibleFooters_);
  for (long s = first; s >= 0 && s <= last; ++s) {
    const Section& section = sections_[s];
    if (section.headerHeight > 0) {
      auto& view = visibleHeaders_[s];
      if (!view && d) view = d->viewForHeaderInSection(*this, s);
      if (view) {
        const double sectionEnd = section.top + section.height();
        double y = std::max(section.top, floor);
        y = std::min(y, sectionEnd - section.headerHeight - section.footerHeight);
        y = std::max(y, section.top);
        view->setFrame({0, y, width, section.headerHeight});
        addSubview(view);
      } else {
        visibleHeaders_.erase(s);
      }
    }
    if (section.footerHeight > 0) {
      auto& view = visibleFooters_[s];
      if (!view && d) view = d->viewForFooterInSection(*this, s);
      if (view) {
        view->setFrame({0, section.top + section.height() - section.footerHeight, width,
                        section.footerHeight});
        if (view->superview().get() != this) addSubview(view);
      } else {
        visibleFooters_.erase(s);
      }
    }
  }
}

// --- Selection ---

void TableView::selectRowAtIndexPath(const IndexPath& path, bool animated,
                                     TableViewScrollPosition position) {
  if (!isValid(path)) return;
  if (selected_ && *selected_ != path) deselectRowAtIndexPath(*selected_, animated);
  selected_ = path;
  if (auto cell = cellForRowAtIndexPath(path)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(path, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated) {
  if (selected_ && *selected_ == path) selected_.reset();
  auto it = visible_.find(path);
  if (it != visible_.end()) it->second->setSelected(false, animated);
}

void TableView::touchesBegan(const TouchSet& touches) {
  if (touches.empty()) return;
  touchedRow_ = indexPathForRowAtPoint(touches.front()->locationInView(this));
  if (touchedRow_) {
    if (auto cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(true);
  }
}

void TableView::touchesMoved(const TouchSet& /*touches*/) {}

void TableView::touchesEnded(const TouchSet& touches) {
  if (touches.empty() || !touchedRow_) return;
  const IndexPath path = *touchedRow_;
  touchedRow_.reset();
  auto cell = cellForRowAtIndexPath(path);
  if (cell) cell->setHighlighted(false);
  const auto now = indexPathForRowAtPoint(touches.front()->locationInView(this));
  if (!now || *now != path || !isValid(path)) return;
  if (selected_ && *selected_ != path) deselectRowAtIndexPath(*selected_, false);
  selected_ = path;
  if (cell) cell->setSelected(true);
  if (auto d = tableDelegate()) d->didSelectRowAtIndexPath(*this, path);
}

void TableView::touchesCancelled(const TouchSet& /*touches*/) {
  if (!touchedRow_) return;
  if (auto cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(false);
  touchedRow_.reset();
}

}  // namespace kit
