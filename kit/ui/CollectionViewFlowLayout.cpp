/*
 * prepareLayout computes every item's frame once and stores it in attributes_; both queries then
 * scan that list in order. Items fill a line along the main axis (x for vertical scrolling) and
 * wrap across it. Sections stack across, each one starting after the previous section's last line
 * and insets.
 */
#include "kit/ui/CollectionViewFlowLayout.h"

#include <algorithm>

#include "kit/ui/CollectionView.h"

namespace kit {

void CollectionViewFlowLayout::prepareLayout(CollectionView& view) {
  attributes_.clear();
  const bool vertical = scrollDirection == CollectionViewScrollDirection::Vertical;
  const Size bounds = view.bounds().size;
  // Null unless the delegate is the flow-layout subtype; in that case itemSize is used for every
  // item.
  auto flow = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(view.delegate());
  // Positions along the lines ("main") and across them ("cross"), then swapped for horizontal.
  double crossStart = 0;
  double farthest = 0;
  const long sections = view.numberOfSections();
  for (long s = 0; s < sections; ++s) {
    const EdgeInsets inset = sectionInset;
    const double lineLimit = vertical ? bounds.width - inset.right : bounds.height - inset.bottom;
    const double mainStart = vertical ? inset.left : inset.top;
    double cross = crossStart + (vertical ? inset.top : inset.left);
    double main = mainStart;
    double lineThickness = 0;
    const long items = view.numberOfItemsInSection(s);
    for (long i = 0; i < items; ++i) {
      Size size = itemSize;
      if (flow) {
        Size answer;
        if (flow->sizeForItemAtIndexPath(view, {s, i}, answer)) size = answer;
      }
      const double along = vertical ? size.width : size.height;
      const double across = vertical ? size.height : size.width;
      // Wraps only when the line already holds an item, so an oversized item sits alone on its
      // line. With a width of 320, no insets, 50-point items and spacing of 10, items start at 0,
      // 60, …, 240; the next would end at 350, so it wraps and cross grows by 60.
      if (main > mainStart && main + along > lineLimit) {
        cross += lineThickness + minimumLineSpacing;
        main = mainStart;
        lineThickness = 0;
      }
      const Rect frame = vertical ? Rect{main, cross, size.width, size.height}
                                  : Rect{cross, main, size.width, size.height};
      attributes_.push_back({{s, i}, frame});
      main += along + minimumInteritemSpacing;
      lineThickness = std::max(lineThickness, across);
      farthest = std::max(farthest, vertical ? frame.maxX() : frame.maxY());
    }
    // The next section begins after this section's last line and its trailing inset.
    crossStart = cross + lineThickness + (vertical ? inset.bottom : inset.right);
  }
  // Along the main axis the content is at least as large as the bounds; across, it ends where the
  // last section ends.
  contentSize_ = vertical ? Size{std::max(bounds.width, farthest), crossStart}
                          : Size{crossStart, std::max(bounds.height, farthest)};
}

std::vector<CollectionViewFlowLayout::Attributes>
CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) const {
  std::vector<Attributes> found;
  for (const Attributes& a : attributes_) {
    if (a.frame.intersects(rect)) found.push_back(a);
  }
  return found;
}

Rect CollectionViewFlowLayout::frameForItemAtIndexPath(const IndexPath& indexPath) const {
  for (const Attributes& a : attributes_) {
    if (a.indexPath == indexPath) return a.frame;
  }
  // An empty rectangle when no item has that index path.
  return {};
}

}  // namespace kit
