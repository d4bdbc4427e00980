/*
 * Lays out a scrolling list of sections and rows from a data source and delegate, with row, header
 * and footer geometry kept in a RowOffsets and measured lazily. reloadData recycles all shown
 * views and rebuilds the section sizes. layoutRows then measures rows in order as they come into
 * view, returns cells that left the view to the reuse pool, asks the data source for new ones and
 * places the section headers and footers. Queries load and lay out first when needed, and touches
 * are mapped to rows to highlight and select them. A reload inside a callback shows up as a
 * StartedOver measurement and ends the current pass.
 */
#include "kit/ui/TableView.h"

#include <algorithm>
#include <optional>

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
  // An expired table delegate also clears the scroll view's delegate.
  if (auto strong = delegate.lock())
    asScroll = std::static_pointer_cast<ScrollViewDelegate>(strong);
  tableDelegate_ = std::move(delegate);
  ScrollView::setDelegate(asScroll);
  // Clearing loaded_ makes the next layout or query reload from the new delegate.
  loaded_ = false;
  setNeedsLayout();
}

// --- Cells ---

void TableView::registerClass(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
  // A pooled cell is preferred. Otherwise the factory registered for the identifier makes one, and
  // an unknown identifier gives null.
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

long TableView::numberOfRowsInSection(long section) const { return offsets_.rowCount(section); }

double TableView::askRowHeight(const IndexPath& indexPath) {
  // The delegate's answer replaces rowHeight_ only when heightForRowAtIndexPath returns true.
  double height = rowHeight_;
  if (auto d = tableDelegate()) {
    double answer = 0;
    if (d->heightForRowAtIndexPath(*this, indexPath, answer)) height = answer;
  }
  return height;
}

RowOffsets::HeightOf TableView::heightOf() {
  // Handed to the offsets so that each row's height is asked from the delegate only when that row
  // is measured.
  return [this](const IndexPath& indexPath) { return askRowHeight(indexPath); };
}

void TableView::rebuildSections() {
  auto source = dataSource();
  auto d = tableDelegate();
  // A negative section count from the data source is treated as zero.
  const long count = source ? std::max(0L, source->numberOfSectionsInTableView(*this)) : 0;
  std::vector<RowOffsets::SectionSize> sections(static_cast<size_t>(count));
  // Counts first, then heights: a data source may change its records while heights are asked,
  // but not the counts it just gave.
  for (long s = 0; s < count; ++s) sections[s].rows = source->numberOfRowsInSection(*this, s);
  for (long s = 0; s < count; ++s) {
    // The delegate writes into the header and footer heights only if it has a value to give;
    // otherwise the initial values of SectionSize stay.
    if (d) d->heightForHeaderInSection(*this, s, sections[s].headerHeight);
    if (d) d->heightForFooterInSection(*this, s, sections[s].footerHeight);
  }
  offsets_.reset(std::move(sections), rowHeight_);
  // The first rows at once, in order; a long list's other rows as they are needed.
  offsets_.measureFirstRows(kRowsMeasuredAtReload, heightOf());
  updateContentSize();
}

void TableView::updateContentSize() {
  setContentSize({bounds().width(), offsets_.contentHeight()});
}

void TableView::reloadData() {
  // Holds the table alive until the reload returns, even if a callback drops the last other strong
  // reference.
  auto keepAlive = weak_from_this().lock();
  loaded_ = true;
  // Recycling runs over a copy of the map, and the map itself is cleared afterwards.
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
  // The selection is checked again, now against the rebuilt section sizes.
  if (selected_ && !isValid(*selected_)) selected_.reset();
  rowsDirty_ = true;
  setNeedsLayout();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation /*animation*/) {
  // Before a first load there is nothing to patch, so a full reload is done instead.
  if (!loaded_) {
    reloadData();
    return;
  }
  ++reloadGeneration_;
  bool moved = false;
  for (const IndexPath& path : indexPaths) {
    if (!isValid(path)) continue;
    // A row not measured yet is measured when it is needed, with its new content then.
    if (offsets_.isMeasured(path) && offsets_.replaceHeight(path, askRowHeight(path))) {
      moved = true;
    }
    // A shown row's cell is recycled, so the layout below asks the data source for that row
    // afresh.
    auto it = visible_.find(path);
    if (it != visible_.end()) {
      auto cell = it->second;
      visible_.erase(it);
      recycle(cell);
    }
  }
  if (moved) updateContentSize();
  rowsDirty_ = true;
  layoutRows();
}

bool TableView::isValid(const IndexPath& path) const { return offsets_.isValid(path); }

RowOffsets::Measured TableView::measureRowsBefore(long section, long end) {
  // Rows means new heights were measured, which may change the content height.
  const auto measured = offsets_.measureRowsBefore(section, end, heightOf());
  if (measured == RowOffsets::Measured::Rows) updateContentSize();
  return measured;
}

long TableView::firstRowEndingBelow(long section, double y) {
  const double before = offsets_.contentHeight();
  const long row = offsets_.firstRowEndingBelow(section, y, heightOf());
  // The search may measure rows, so the content height is compared before and after. A negative
  // row is passed on unchanged.
  if (row >= 0 && offsets_.contentHeight() != before) updateContentSize();
  return row;
}

// --- Geometry ---

Rect TableView::rectForRowAtIndexPath(const IndexPath& path) {
  if (!loaded_) reloadData();
  if (!isValid(path)) return {};
  // Every row up to and including this one must be measured before its top is known.
  measureRowsBefore(path.section, path.row + 1);
  // A delegate that reloaded the table while it was asked may have taken the row away.
  if (!offsets_.isMeasured(path)) return {};
  return {0, offsets_.rowTop(path), bounds().width(), offsets_.rowHeight(path)};
}

Rect TableView::rectForSection(long s) {
  if (!loaded_) reloadData();
  if (s < 0 || s >= numberOfSections()) return {};
  return {0, offsets_.sectionTop(s), bounds().width(), offsets_.sectionHeight(s)};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  if (!loaded_) reloadData();
  if (point.x < 0 || point.x >= bounds().width()) return std::nullopt;
  for (long s = 0; s < numberOfSections(); ++s) {
    // The rows above a section must be measured before its top is right.
    if (measureRowsBefore(s, 0) == RowOffsets::Measured::StartedOver) return std::nullopt;
    const double y = point.y - offsets_.rowsTop(s);
    // Above this section's rows: above every later one's too.
    if (y < 0) break;
    const long row = firstRowEndingBelow(s, y);
    if (row < 0) return std::nullopt;
    // A row equal to the row count means the point lies below this section's rows, so the next
    // section is tried.
    if (row < offsets_.rowCount(s)) return IndexPath{s, row};
  }
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  // Only shown rows have cells, so a cell not in visible_ gives nullopt.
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
  // The target aligns the row's top, middle or bottom with the view's, then is clamped to the
  // scroll limits. A row from 400 to 444 with Bottom in a 480-point view gives y = -36, which is
  // raised to the minimum offset.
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
      // None scrolls only as far as needed to bring the row into view.
      scrollRectToVisible(row, animated);
      return;
  }
  y = std::max(min.y, std::min(y, max.y));
  setContentOffset({contentOffset().x, y}, animated);
}

// --- Table header and footer ---

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  // The old view is removed only when a different one replaces it.
  if (tableHeaderView_ && tableHeaderView_ != view) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  // The header's height is read from its frame only here, when it is set.
  offsets_.setTableHeaderHeight(tableHeaderView_ ? tableHeaderView_->frame().height() : 0);
  if (tableHeaderView_) {
    tableHeaderView_->setFrame({0, 0, bounds().width(), offsets_.tableHeaderHeight()});
    // At index 0 the header lies below everything else; cells are inserted at index 1 when a
    // header exists.
    insertSubview(tableHeaderView_, 0);
  }
  updateContentSize();
  // The footer sits at the end of the content, which the new header height has just moved.
  if (tableFooterView_) layoutHeaderFooterViews();
  rowsDirty_ = true;
  setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_ && tableFooterView_ != view) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  offsets_.setTableFooterHeight(tableFooterView_ ? tableFooterView_->frame().height() : 0);
  if (tableFooterView_) insertSubview(tableFooterView_, 0);
  updateContentSize();
  layoutHeaderFooterViews();
  rowsDirty_ = true;
  setNeedsLayout();
}

void TableView::layoutHeaderFooterViews() {
  const double width = bounds().width();
  const double headerHeight = offsets_.tableHeaderHeight();
  const double footerHeight = offsets_.tableFooterHeight();
  if (tableHeaderView_) tableHeaderView_->setFrame({0, 0, width, headerHeight});
  if (tableFooterView_) {
    // The footer follows the content height, so it is placed again whenever that height changes.
    tableFooterView_->setFrame({0, contentSize().height - footerHeight, width, footerHeight});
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
  // Separator changes apply to the shown cells at once; new cells get them in layoutRows.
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
  // Only the left inset reaches the cell.
  cell.setSeparator(separatorStyle_ == TableViewCellSeparatorStyle::SingleLine,
                    separatorInset_.left, separatorColor_);
}

// --- Layout ---

void TableView::boundsSizeDidChange(Size oldSize) {
  ScrollView::boundsSizeDidChange(oldSize);
  // Only a width change resizes the content and the table header and footer, but rows are laid out
  // again after any size change.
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
  // Delegate and data-source callbacks can ask for layout while a pass runs, so a nested call
  // returns at once.
  if (layingOut_) return;
  layingOut_ = true;
  auto endLayout = [this] { layingOut_ = false; };
  auto keepAlive = weak_from_this().lock();
  rowsDirty_ = false;
  const double width = bounds().width();
  const double top = contentOffset().y;
  const double bottom = top + bounds().height();

  // Which rows are in view: sections by their extent, rows by binary search on their tops. Rows
  // are measured here as they come into view, in order: a section is reached only when the ones
  // above it are measured to the bottom of the view or to their end. A delegate that reloads
  // the table while its heights are asked ends the pass: the reload lays the rows out again.
  std::vector<IndexPath> wanted;
  // The values -1 and -2 give placeSectionHeaders an empty range when no section is in view.
  long firstSection = -1, lastSection = -2;
  for (long s = 0; s < numberOfSections() && offsets_.sectionTop(s) < bottom; ++s) {
    if (measureRowsBefore(s, 0) == RowOffsets::Measured::StartedOver) return endLayout();
    // The rows measured above may have moved the section down out of view.
    if (offsets_.sectionTop(s) >= bottom) break;
    const double from = top - offsets_.rowsTop(s);
    const double to = bottom - offsets_.rowsTop(s);
    long row = firstRowEndingBelow(s, from);
    // A negative row ends the pass, just as a StartedOver measurement does.
    if (row < 0) return endLayout();
    for (; row < offsets_.rowCount(s); ++row) {
      const IndexPath path{s, row};
      if (measureRowsBefore(s, row + 1) == RowOffsets::Measured::StartedOver) return endLayout();
      const double rowTop = offsets_.rowTop(path) - offsets_.rowsTop(s);
      if (rowTop >= to) break;
      // Rows of no height are never shown.
      if (offsets_.rowHeight(path) <= 0) continue;
      if (rowTop + offsets_.rowHeight(path) <= from) continue;
      wanted.push_back(path);
    }
    // A section that ends above the view has had its rows checked, but it gets no header or
    // footer.
    if (offsets_.sectionTop(s) + offsets_.sectionHeight(s) <= top) continue;
    if (firstSection < 0) firstSection = s;
    lastSection = s;
  }

  // Rows that left the view go back to the pool first, so their cells can serve the new ones.
  for (auto it = visible_.begin(); it != visible_.end();) {
    // binary_search relies on wanted being built in increasing section, then row, order.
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
    // The rectangle is taken from rectForRowAtIndexPath, which measures rows up to this one if
    // needed.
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
    // A reused cell may carry an old selection, so the state is set either way.
    cell->setSelected(selected_ && *selected_ == path);
    // Cells lie below the section headers and the table's own subviews added later.
    insertSubview(cell, tableHeaderView_ ? 1 : 0);
    visible_[path] = cell;
    if (auto d = tableDelegate()) d->willDisplayCell(*this, *cell, path);
  }
  // Cells lay out their content only after all frames are set.
  for (auto& [path, cell] : visible_) cell->layoutIfNeeded();

  placeSectionHeaders(firstSection, lastSection);
  layoutHeaderFooterViews();
  endLayout();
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
    const double sectionTop = offsets_.sectionTop(s);
    const double sectionEnd = sectionTop + offsets_.sectionHeight(s);
    const double headerHeight = offsets_.headerHeight(s);
    const double footerHeight = offsets_.footerHeight(s);
    if (headerHeight > 0) {
      auto& view = visibleHeaders_[s];
      if (!view && d) view = d->viewForHeaderInSection(*this, s);
      if (view) {
        // For a section from 100 to 400 with a 40-point header and a 20-point footer, a floor of
        // 250 gives y = 250. A floor of 360 gives 340, so the section's end pushes the header up.
        double y = std::max(sectionTop, floor);
        y = std::min(y, sectionEnd - headerHeight - footerHeight);
        // The last max keeps the header at the section's top when the section is shorter than its
        // header and footer together.
        y = std::max(y, sectionTop);
        view->setFrame({0, y, width, headerHeight});
        addSubview(view);
      } else {
        // When the delegate gives no view, the empty entry made by operator[] is removed again.
        visibleHeaders_.erase(s);
      }
    }
    if (footerHeight > 0) {
      auto& view = visibleFooters_[s];
      if (!view && d) view = d->viewForFooterInSection(*this, s);
      if (view) {
        view->setFrame({0, sectionEnd - footerHeight, width, footerHeight});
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
  // Only one row is selected at a time.
  if (selected_ && *selected_ != path) deselectRowAtIndexPath(*selected_, animated);
  selected_ = path;
  // If the row is not shown, its cell gets the state when layoutRows makes it.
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
  // The row under the touch is remembered so that touchesEnded can check the touch ends on the
  // same row.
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
  // The row is selected only if the touch ends on the row it began on and that row still exists.
  if (!now || *now != path || !isValid(path)) return;
  if (selected_ && *selected_ != path) deselectRowAtIndexPath(*selected_, false);
  selected_ = path;
  if (cell) cell->setSelected(true);
  // The delegate is told only after the selection state and the cell are updated.
  if (auto d = tableDelegate()) d->didSelectRowAtIndexPath(*this, path);
}

void TableView::touchesCancelled(const TouchSet& /*touches*/) {
  if (!touchedRow_) return;
  // A cancelled touch only removes the highlight and never selects.
  if (auto cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(false);
  touchedRow_.reset();
}

}  // namespace kit
