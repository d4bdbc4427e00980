/*
 * Keeps a cell for each item whose layout frame meets the bounds and recycles the rest.
 * reloadData, which runs on the first layout after the data source or delegate changes, returns
 * every visible cell to the pool, re-reads the section and item counts and prepares the flow
 * layout. layoutSubviews prepares the layout again when the bounds size changes, then layoutItems
 * matches visible_ against the layout's attributes for the bounds. The data source builds cells,
 * normally through dequeueReusableCellWithReuseIdentifier, which takes pooled cells before calling
 * a registered factory. Touches are tracked by index path: a touch highlights its item's cell, and
 * lifting it on the same item selects that item and tells the delegate.
 */
#include "kit/ui/CollectionView.h"

#include <algorithm>

namespace kit {

// A null layout is replaced by a default flow layout, so layout_ is never null.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame),
      layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

CollectionView::~CollectionView() = default;

std::shared_ptr<CollectionView> CollectionView::create(
    const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout) {
  return std::make_shared<CollectionView>(frame, std::move(layout));
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // The counts are not asked for here; clearing loaded_ makes the next layoutSubviews call
  // reloadData.
  loaded_ = false;
  setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  // The scroll view keeps its own weak pointer of the base type; a delegate that has already
  // expired leaves that pointer empty.
  std::weak_ptr<ScrollViewDelegate> asScroll;
  if (auto strong = delegate.lock())
    asScroll = std::static_pointer_cast<ScrollViewDelegate>(strong);
  collectionDelegate_ = std::move(delegate);
  ScrollView::setDelegate(asScroll);
  // The flow layout asks the delegate for item sizes, so a new delegate also needs a reload.
  loaded_ = false;
  setNeedsLayout();
}

void CollectionView::registerClass(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, const IndexPath& /*indexPath*/) {
  // A pooled cell has already had prepareForReuse called by the pool.
  if (auto cell = reusePool_.take(identifier)) return cell;
  auto factory = factories_.find(identifier);
  if (factory == factories_.end() || !factory->second) return nullptr;
  auto cell = factory->second();
  // Stamping the identifier lets the pool keep the cell once it is recycled; a factory that
  // returns null makes this return null.
  if (cell) cell->reuseIdentifier_ = identifier;
  return cell;
}

void CollectionView::recycle(const std::shared_ptr<CollectionViewCell>& cell) {
  // Detached before pooling, so a pooled cell is no longer a subview.
  cell->removeFromSuperview();
  reusePool_.give(cell);
}

long CollectionView::numberOfItemsInSection(long section) const {
  // Out-of-range sections give 0; for example, section 3 when itemCounts_ has two entries.
  if (section < 0 || section >= numberOfSections()) return 0;
  return itemCounts_[section];
}

void CollectionView::reloadData() {
  // A strong reference for the whole call, so code run from here cannot destroy the view partway
  // through.
  auto keepAlive = weak_from_this().lock();
  // Set before the data source is asked, so a layout pass started during the reload does not start
  // another reload.
  loaded_ = true;
  // Iterates a copy, so code run by removeFromSuperview cannot invalidate the loop.
  for (auto& [path, cell] : std::map<IndexPath, std::shared_ptr<CollectionViewCell>>(visible_)) {
    recycle(cell);
  }
  visible_.clear();
  // An index path from before the reload may no longer name the same item.
  touched_.reset();
  itemCounts_.clear();
  if (auto source = dataSource()) {
    // Negative counts from the data source are treated as 0.
    const long sections = std::max(0L, source->numberOfSectionsInCollectionView(*this));
    for (long s = 0; s < sections; ++s) {
      itemCounts_.push_back(std::max(0L, source->numberOfItemsInSection(*this, s)));
    }
  }
  // Recording the size here stops layoutSubviews from preparing the layout again for the same
  // size.
  preparedFor_ = bounds().size;
  layout_->prepareLayout(*this);
  // The content size is read only after prepareLayout has computed it.
  setContentSize(layout_->collectionViewContentSize());
  setNeedsLayout();
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  if (!loaded_) {
    reloadData();
  } else if (bounds().size != preparedFor_) {
    preparedFor_ = bounds().size;
    layout_->prepareLayout(*this);
    setContentSize(layout_->collectionViewContentSize());
  }
  layoutItems();
}

void CollectionView::layoutItems() {
  // Guards against re-entry: cellForItemAtIndexPath, visibleCells and indexPathsForVisibleItems
  // call layoutIfNeeded, which can lead back here while cells are being added.
  if (layingOut_) return;
  layingOut_ = true;
  auto keepAlive = weak_from_this().lock();
  const auto wanted = layout_->layoutAttributesForElementsInRect(bounds());
  // First pass: recycles cells whose index paths are no longer among the wanted attributes.
  for (auto it = visible_.begin(); it != visible_.end();) {
    const bool keep = std::any_of(wanted.begin(), wanted.end(),
                                  [&](const auto& a) { return a.indexPath == it->first; });
    if (keep) {
      ++it;
      continue;
    }
    auto cell = it->second;
    // Erased before recycling, and the loop continues from the iterator that erase returns.
    it = visible_.erase(it);
    recycle(cell);
  }
  auto source = dataSource();
  for (const auto& a : wanted) {
    auto it = visible_.find(a.indexPath);
    if (it != visible_.end()) {
      // A cell already on screen is only moved to its new frame.
      it->second->setFrame(a.frame);
      continue;
    }
    // Without a data source, no new cells can be made.
    if (!source) break;
    auto cell = source->cellForItemAtIndexPath(*this, a.indexPath);
    // A null cell is skipped, and so is a cell for a path that gained a cell while the data source
    // was running; the earlier cell is kept.
    if (!cell || visible_.count(a.indexPath)) continue;
    cell->setFrame(a.frame);
    addSubview(cell);
    visible_[a.indexPath] = cell;
  }
  layingOut_ = false;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& path) {
  // Runs any pending layout first; an item outside the bounds has no cell and gives nullptr.
  layoutIfNeeded();
  auto it = visible_.find(path);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> cells;
  for (const auto& [path, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  std::vector<IndexPath> paths;
  for (const auto& [path, cell] : visible_) paths.push_back(path);
  return paths;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
  // Asks the layout about a 1×1 rectangle at the point, then checks containment; the first match
  // in index order wins.
  for (const auto& a : layout_->layoutAttributesForElementsInRect({point.x, point.y, 1, 1})) {
    if (a.frame.contains(point)) return a.indexPath;
  }
  return std::nullopt;
}

void CollectionView::touchesBegan(const TouchSet& touches) {
  if (touches.empty()) return;
  // Only the first touch counts; touching where there is no item leaves touched_ empty.
  touched_ = indexPathForItemAtPoint(touches.front()->locationInView(this));
  if (touched_) {
    if (auto cell = cellForItemAtIndexPath(*touched_)) cell->setHighlighted(true);
  }
}

// Moves are ignored, so the highlight stays on even if the finger leaves the item.
void CollectionView::touchesMoved(const TouchSet& /*touches*/) {}

void CollectionView::touchesEnded(const TouchSet& touches) {
  if (touches.empty() || !touched_) return;
  const IndexPath path = *touched_;
  touched_.reset();
  auto cell = cellForItemAtIndexPath(path);
  if (cell) cell->setHighlighted(false);
  // Lifting on a different item, or where there is no item, ends without selecting anything.
  if (indexPathForItemAtPoint(touches.front()->locationInView(this)) != path) return;
  // Selection is exclusive, but only cells on screen are updated.
  for (auto& [p, c] : visible_) c->setSelected(p == path);
  if (auto d = delegate()) d->didSelectItemAtIndexPath(*this, path);
}

void CollectionView::touchesCancelled(const TouchSet& /*touches*/) {
  if (!touched_) return;
  // Clears the highlight without selecting anything or telling the delegate.
  if (auto cell = cellForItemAtIndexPath(*touched_)) cell->setHighlighted(false);
  touched_.reset();
}

}  // namespace kit
