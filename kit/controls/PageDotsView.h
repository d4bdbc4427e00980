#pragma once
// The row of dots under a carousel: one per page, the current one opaque white, the others
// half transparent.

#include <memory>

#include "kit/ui/View.h"

namespace kit {

class PageDotsView : public View {
 public:
  explicit PageDotsView(const Rect& frame = {});
  static std::shared_ptr<PageDotsView> create(const Rect& frame = {});

  static constexpr double dotSize = 7;
  static constexpr double dotSpacing = 8;

  int numberOfPages() const { return numberOfPages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return currentPage_; }
  void setCurrentPage(int page);
  // The width and height the dots of `pages` pages take.
  static Size sizeForNumberOfPages(int pages);

  void draw(GraphicsContext& context, const Rect& rect) override;
  void dumpProperties(Json& entry) const override;

 private:
  int numberOfPages_ = 0;
  int currentPage_ = 0;
};

}  // namespace kit
