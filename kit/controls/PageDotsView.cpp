/*
 * Draws one white dot per page, centred in the view, with the current page opaque and the rest
 * half transparent. Both setters clamp their values and ask for a redraw, so draw() only ever sees
 * a valid current page.
 */
#include "kit/controls/PageDotsView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/ui/GraphicsContext.h"

namespace kit {

// The dots only show position, so the view takes no touches itself.
PageDotsView::PageDotsView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

std::shared_ptr<PageDotsView> PageDotsView::create(const Rect& frame) {
  return std::make_shared<PageDotsView>(frame);
}

void PageDotsView::setNumberOfPages(int pages) {
  numberOfPages_ = std::max(0, pages);
  // Keeps the current page valid when the count shrinks. For example, at page 4 of 5,
  // setNumberOfPages(3) leaves page 2; with 0 pages it is 0.
  currentPage_ = std::clamp(currentPage_, 0, std::max(0, numberOfPages_ - 1));
  setNeedsDisplay();
}

void PageDotsView::setCurrentPage(int page) {
  currentPage_ = std::clamp(page, 0, std::max(0, numberOfPages_ - 1));
  setNeedsDisplay();
}

Size PageDotsView::sizeForNumberOfPages(int pages) {
  if (pages <= 0) return {};
  // Three pages give 3*7 + 2*8 = 37 wide and 7 high.
  return {pages * dotSize + (pages - 1) * dotSpacing, dotSize};
}

void PageDotsView::draw(GraphicsContext& context, const Rect&) {
  const Size total = sizeForNumberOfPages(numberOfPages_);
  const Rect b = bounds();
  double x = (b.width() - total.width) / 2;
  const double y = (b.height() - dotSize) / 2;
  for (int i = 0; i < numberOfPages_; ++i) {
    context.setFillColor(Color::white().withAlpha(i == currentPage_ ? 1 : 0.5));
    context.fillEllipseInRect(Rect(x, y, dotSize, dotSize));
    x += dotSize + dotSpacing;
  }
}

void PageDotsView::dumpProperties(Json& entry) const {
  View::dumpProperties(entry);
  entry["pages"] = numberOfPages_;
  entry["currentPage"] = currentPage_;
}

}  // namespace kit
