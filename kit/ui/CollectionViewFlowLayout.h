#pragma once
// Lays a collection view's items out in lines: for vertical scrolling, left to right in rows
// that wrap at the view's width; for horizontal scrolling, top to bottom in columns that wrap at
// its height. Items in a line are minimumInteritemSpacing apart, lines minimumLineSpacing apart,
// each section inside its insets. Item sizes come from the delegate when it answers, else
// itemSize.

#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/IndexPath.h"

namespace kit {

class CollectionView;

enum class CollectionViewScrollDirection { Vertical, Horizontal };

class CollectionViewFlowLayout {
 public:
  Size itemSize{50, 50};
  double minimumLineSpacing = 10;
  double minimumInteritemSpacing = 10;
  EdgeInsets sectionInset;
  CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::Vertical;

  struct Attributes {
    IndexPath indexPath;
    Rect frame;
  };

  // Computes every item's frame for `view` (its bounds, data source and delegate).
  void prepareLayout(CollectionView& view);
  Size collectionViewContentSize() const { return contentSize_; }
  // Items whose frames meet `rect`, in index order.
  std::vector<Attributes> layoutAttributesForElementsInRect(const Rect& rect) const;
  // The frame of one item (empty when there is no such item).
  Rect frameForItemAtIndexPath(const IndexPath& indexPath) const;

 private:
  std::vector<Attributes> attributes_;
  Size contentSize_;
};

}  // namespace kit
