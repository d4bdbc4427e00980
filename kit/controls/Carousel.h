#pragma once
// An image carousel (the root screen's bottom banner): pictures loaded by address through the
// image loader, side by side in a horizontally paging scroll view, turning to the next page
// every two seconds (back to the first after the last) unless the member is dragging, with page
// dots at the bottom. A tap tells the delegate the index of the picture shown.

#include <memory>
#include <string>
#include <vector>

#include "kit/controls/PageDotsView.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"

namespace kit {

class Carousel;

class CarouselDelegate {
 public:
  virtual ~CarouselDelegate() = default;
  virtual void didSelectItemAtIndex(Carousel& carousel, long index) = 0;
};

// The numbers are the ones callers pass (style 1: the animated dots).
enum class CarouselPageControlStyle { Classic = 0, Animated = 1, None = 2 };

class Carousel : public View, public ScrollViewDelegate {
 public:
  static constexpr double autoScrollTimeInterval = 2.0;

  static std::shared_ptr<Carousel> create(const Rect& frame,
                                          std::weak_ptr<CarouselDelegate> delegate,
                                          ImagePtr placeholder);

  std::shared_ptr<CarouselDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CarouselDelegate> delegate) { delegate_ = std::move(delegate); }
  const ImagePtr& placeholderImage() const { return placeholder_; }

  // Replaces the pictures: every address is loaded (the placeholder shows until it arrives), the
  // first page shows, and cycling starts when there are two or more.
  void setImageURLStringsGroup(std::vector<std::string> urls);
  const std::vector<std::string>& imageURLStringsGroup() const { return urls_; }

  CarouselPageControlStyle pageControlStyle() const { return style_; }
  void setPageControlStyle(CarouselPageControlStyle style);

  long currentIndex() const { return current_; }
  const std::vector<std::shared_ptr<ImageView>>& imageViews() const { return pages_; }
  const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<PageDotsView>& pageDots() const { return dots_; }
  bool isCycling() const { return timer_ != nullptr; }

  void layoutSubviews() override;
  void scrollViewDidScroll(ScrollView& scrollView) override;

  // Use create(): the constructor leaves the carousel empty.
  Carousel(const Rect& frame, std::weak_ptr<CarouselDelegate> delegate, ImagePtr placeholder);

 private:
  void build();
  void advance();
  void tapped();
  void updateDots();

  std::weak_ptr<CarouselDelegate> delegate_;
  ImagePtr placeholder_;
  std::vector<std::string> urls_;
  std::vector<std::shared_ptr<ImageView>> pages_;
  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<PageDotsView> dots_;
  CarouselPageControlStyle style_ = CarouselPageControlStyle::Classic;
  long current_ = 0;
  std::unique_ptr<Timer> timer_;
};

}  // namespace kit
