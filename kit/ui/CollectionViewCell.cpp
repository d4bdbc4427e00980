/*
 * Keeps a content view that fills the cell and attaches it lazily: it is inserted only once a
 * shared_ptr owns the cell, so create, contentView(), layout and superview changes each try to
 * attach it. prepareForReuse clears selection and highlight.
 */
#include "kit/ui/CollectionViewCell.h"

namespace kit {

CollectionViewCell::CollectionViewCell(const Rect& frame)
    : View(frame), contentView_(View::create({0, 0, frame.width(), frame.height()})) {
  contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

std::shared_ptr<CollectionViewCell> CollectionViewCell::create(const Rect& frame) {
  auto cell = std::make_shared<CollectionViewCell>(frame);
  cell->attachContentView();
  return cell;
}

void CollectionViewCell::attachContentView() {
  // Returns while no shared_ptr owns the cell, or when the view is already attached; index 0
  // places it first among the subviews.
  if (weak_from_this().expired() || contentView_->superview().get() == this) return;
  insertSubview(contentView_, 0);
}

const std::shared_ptr<View>& CollectionViewCell::contentView() {
  attachContentView();
  return contentView_;
}

void CollectionViewCell::prepareForReuse() {
  selected_ = false;
  highlighted_ = false;
}

void CollectionViewCell::layoutSubviews() {
  View::layoutSubviews();
  attachContentView();
  contentView_->setFrame(bounds());
}

void CollectionViewCell::didMoveToSuperview() {
  View::didMoveToSuperview();
  attachContentView();
}

}  // namespace kit
