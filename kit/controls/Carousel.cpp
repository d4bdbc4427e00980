/*
 * Shows one ImageView per URL side by side in a paging scroll view, with page dots over the bottom
 * edge, a repeating timer that pages forward and a tap that reports the current page. current_ is
 * derived only in scrollViewDidScroll from the scroll offset; advance() and layout just move the
 * offset and let that callback update current_ and the dots. Replacing the URL list rebuilds the
 * pages, resets to the first page and restarts the timer.
 */
#include "kit/controls/Carousel.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/Timer.h"
#include "kit/foundation/Weakly.h"
#include "kit/media/WebImage.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace kit {

namespace {
// Points between the bottom of the page dots and the carousel's bottom edge.
constexpr double kDotsBottomMargin = 10;
}  // namespace

Carousel::Carousel(const Rect& frame, std::weak_ptr<CarouselDelegate> delegate,
                   ImagePtr placeholder)
    : View(frame), delegate_(std::move(delegate)), placeholder_(std::move(placeholder)) {}

std::shared_ptr<Carousel> Carousel::create(const Rect& frame,
                                           std::weak_ptr<CarouselDelegate> delegate,
                                           ImagePtr placeholder) {
  auto carousel = std::make_shared<Carousel>(frame, std::move(delegate), std::move(placeholder));
  carousel->build();
  return carousel;
}

// Subviews are added once the carousel is owned by a shared pointer: a view links its subviews
// back to itself weakly, which it cannot do from inside its constructor.
void Carousel::build() {
  setClipsToBounds(true);
  scrollView_ = ScrollView::create(bounds());
  scrollView_->setPagingEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setScrollsToTop(false);
  // The carousel is its own scroll delegate; shared_from_this() yields a View pointer, hence the
  // cast.
  scrollView_->setDelegate(std::static_pointer_cast<Carousel>(shared_from_this()));
  addSubview(scrollView_);
  dots_ = PageDotsView::create();
  addSubview(dots_);

  auto tap = TapGestureRecognizer::create();
  tap->addTarget(weakly(this, [](Carousel& self, GestureRecognizer&) { self.tapped(); }));
  addGestureRecognizer(tap);
}

void Carousel::setImageURLStringsGroup(std::vector<std::string> urls) {
  urls_ = std::move(urls);
  // Each old page's image load is cancelled before the page is removed and dropped.
  for (auto& page : pages_) {
    cancelCurrentImageLoad(page);
    page->removeFromSuperview();
  }
  pages_.clear();
  for (const std::string& url : urls_) {
    auto page = ImageView::create();
    page->setContentMode(ContentMode::ScaleToFill);
    page->setClipsToBounds(true);
    scrollView_->addSubview(page);
    pages_.push_back(page);
    setImageWithURL(page, url, placeholder_);
  }
  current_ = 0;
  dots_->setNumberOfPages(static_cast<int>(pages_.size()));
  setNeedsLayout();
  // Laying out now sets the content size for the new page count before the offset is reset to the
  // first page.
  layoutIfNeeded();
  scrollView_->setContentOffset({0, 0});
  updateDots();

  // The old timer is dropped first, so there is at most one timer, and none for zero or one page.
  timer_.reset();
  if (pages_.size() > 1) {
    // autoScrollTimeInterval is read here, so a later change takes effect only at the next call.
    timer_ = Timer::scheduledTimer(autoScrollTimeInterval, true,
                                   weakly(this, [](Carousel& self) { self.advance(); }));
  }
}

void Carousel::setPageControlStyle(CarouselPageControlStyle style) {
  style_ = style;
  updateDots();
}

void Carousel::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  scrollView_->setFrame(Rect(0, 0, b.width(), b.height()));
  for (size_t i = 0; i < pages_.size(); ++i) {
    pages_[i]->setFrame(Rect(static_cast<double>(i) * b.width(), 0, b.width(), b.height()));
  }
  // Pages sit one bounds width apart, so the content is that width times the page count.
  scrollView_->setContentSize({static_cast<double>(pages_.size()) * b.width(), b.height()});
  const Size dots = PageDotsView::sizeForNumberOfPages(static_cast<int>(pages_.size()));
  // The dots are centred horizontally: bounds 320×180 and dots 60×20 give x = 130, y = 180 − 20 −
  // 10 = 150.
  dots_->setFrame(Rect((b.width() - dots.width) / 2, b.height() - dots.height - kDotsBottomMargin,
                       dots.width, dots.height));
  // Keep the current page in view after a size change.
  if (!scrollView_->isDragging() && !scrollView_->isDecelerating()) {
    scrollView_->setContentOffset({static_cast<double>(current_) * b.width(), 0});
  }
}

void Carousel::advance() {
  // No paging while the user drags or the scroll view is still coasting, so the timer never fights
  // a gesture.
  if (pages_.size() < 2 || scrollView_->isDragging() || scrollView_->isDecelerating()) return;
  const double width = bounds().width();
  if (width <= 0) return;
  // Wraps from the last page to the first: on page 2 of 3, (2 + 1) % 3 = 0 scrolls back to the
  // start.
  const long next = (current_ + 1) % static_cast<long>(pages_.size());
  // Animated; current_ and the dots follow through scrollViewDidScroll as the offset moves.
  scrollView_->setContentOffset({static_cast<double>(next) * width, 0}, true);
}

void Carousel::scrollViewDidScroll(ScrollView& scrollView) {
  const double width = bounds().width();
  if (width <= 0 || pages_.empty()) return;
  // The nearest page wins: offset 480 at width 320 is 1.5, which lround takes to page 2; the clamp
  // keeps bounces past either end on a real page.
  const long page = std::lround(scrollView.contentOffset().x / width);
  current_ = std::clamp(page, 0L, static_cast<long>(pages_.size()) - 1);
  updateDots();
}

void Carousel::updateDots() {
  // A single picture needs no dots.
  dots_->setHidden(style_ == CarouselPageControlStyle::None || pages_.size() < 2);
  // The current page is passed even when the dots are hidden, so they are right once shown.
  dots_->setCurrentPage(static_cast<int>(current_));
}

void Carousel::tapped() {
  if (pages_.empty()) return;
  // current_ is the page more than half in view, so a tap during a scroll reports that page.
  if (auto d = delegate()) d->didSelectItemAtIndex(*this, current_);
}

}  // namespace kit
