/*
 * Lays out a paged container with a title menu and a strip of child pages. create stores the
 * settings and titles without loading the view. viewDidLoad builds the strip and the menu, then
 * selects page 0. Title taps arrive through scrollMenuViewSelectedIndex, and swipes arrive through
 * the scroll-view callbacks; both update currentIndex_, recolour the titles, reattach exactly one
 * child controller and tell the delegate. While the strip scrolls, scrollViewDidScroll moves the
 * menu's offset and indicator in proportion to how far the strip has travelled between two pages.
 */
#include "app/TabboContainerViewController.h"

#include <cmath>

#include "common/ScreenMetrics.h"

namespace mirthly {

namespace {
// The menu's height, and the heights the strip leaves for the bars around it.
constexpr double kMenuHeight = 40;
constexpr double kBottomBanner = 49;
}  // namespace

TabboContainerViewController::TabboContainerViewController() = default;

std::shared_ptr<TabboContainerViewController> TabboContainerViewController::create(
    std::vector<std::shared_ptr<kit::ViewController>> controllers, double topBarHeight,
    const std::shared_ptr<kit::ViewController>& parent,
    std::optional<kit::Color> menuItemTitleColor,
    std::optional<kit::Color> menuItemSelectedTitleColor,
    std::optional<kit::Color> itemIndicatorColor, long shadowViewState) {
  auto container = std::make_shared<TabboContainerViewController>();
  container->parentVCtrl_ = parent;
  // Without a parent the container is not attached anywhere, and the menu then has no navigation
  // item to sit in when the location is 0.
  if (parent) {
    parent->addChildViewController(container);
    container->didMoveToParentViewController(parent.get());
  }
  container->topBarHeight_ = topBarHeight;
  container->childControllers_ = std::move(controllers);
  for (const auto& child : container->childControllers_) {
    // A null child still gets an empty title, so title i and page i keep the same index.
    container->titles_.push_back(child ? child->title() : std::string());
  }
  container->menuItemTitleColor_ = menuItemTitleColor;
  container->menuItemSelectedTitleColor_ = menuItemSelectedTitleColor;
  container->menuIndicatorColor_ = itemIndicatorColor;
  container->shadowViewState_ = shadowViewState;
  return container;
}

void TabboContainerViewController::viewDidLoad() {
  // The same shared object is handed to the strip and the menu as their delegate; they only
  // receive the cast pointers.
  auto self = std::static_pointer_cast<TabboContainerViewController>(shared_from_this());
  const auto& root = view();
  const kit::Rect v = root->frame();

  root->addSubview(kit::View::create({0, 0, 0, 0}));

  // With the menu in the container's own view, the strip starts below the top bar and the menu;
  // with the menu in the navigation title, it starts at 0.
  const double stripTop = segmentBarlocation_ != 0 ? topBarHeight_ + kMenuHeight : 0;
  contentScrollView_ = kit::ScrollView::create(
      {0, stripTop, v.width(),
       v.height() - (topBarHeight_ + kMenuHeight) - ScreenMetrics::kBarsHeight});
  contentScrollView_->setBackgroundColor(kit::Color::clear());
  contentScrollView_->setPagingEnabled(true);
  contentScrollView_->setBounces(false);
  contentScrollView_->setShowsHorizontalScrollIndicator(false);
  contentScrollView_->setScrollsToTop(false);
  contentScrollView_->setDelegate(std::static_pointer_cast<kit::ScrollViewDelegate>(self));
  root->addSubview(contentScrollView_);

  const kit::Rect strip = contentScrollView_->frame();
  // The content height is smaller than the strip's frame height in both cases, so the strip only
  // pages sideways.
  const double contentHeight =
      segmentBarlocation_ != 0
          ? strip.height() - kBottomBanner - ScreenMetrics::kBarsHeight - kMenuHeight
          : v.height() - kMenuHeight - kBottomBanner;
  // For example, 5 children on a 375-point-wide strip give a content width of 1875, one page per
  // child.
  contentScrollView_->setContentSize({strip.width() * childCount(), contentHeight});

  for (long i = 0; i < childCount(); ++i) {
    const auto& child = childControllers_[i];
    if (!child) continue;
    const auto& page = child->view();
    // Page i sits at x = i × width, which is why the offset divided by the width gives the page
    // index back.
    page->setFrame({i * strip.width(), 0, strip.width(), strip.height()});
    contentScrollView_->addSubview(page);
  }

  menuView_ = TabboScrollMenuView::create({0, topBarHeight_, v.width(), kMenuHeight});
  menuView_->setBackgroundColor(kit::Color::white());
  menuView_->setDelegate(std::static_pointer_cast<TabboScrollMenuViewDelegate>(self));
  menuView_->setViewbackgroudColor(menuBackGroudColor_);
  menuView_->setItemfont(menuItemFont_);
  menuView_->setItemTitleColor(menuItemTitleColor_);
  menuView_->setItemIndicatorColor(menuIndicatorColor_);
  menuView_->setShowViewState(shadowViewState_);
  menuView_->scrollView()->setScrollsToTop(false);
  menuView_->setItemTitleArray(titles_);

  if (segmentBarlocation_ != 0) {
    root->addSubview(menuView_);
  } else if (auto parent = parentVCtrl()) {
    parent->navigationItem()->setTitleView(menuView_);
  }
  menuView_->setShadowView();
  // currentIndex_ is already 0 here, so this call takes the same-index branch: the delegate hears
  // selectSelfwithIndex(0), not containerViewItemIndex.
  scrollMenuViewSelectedIndex(0);
}

void TabboContainerViewController::scrollMenuViewSelectedIndex(long index) {
  // Keeps the container alive while delegate calls run, in case they drop the last outside
  // reference.
  auto keepAlive = shared_from_this();
  if (contentScrollView_)
    setcontentScrollViewOffsetAnimation(index * contentScrollView_->frame().width());
  if (menuView_)
    menuView_->setItemTextColor(menuItemTitleColor_, menuItemSelectedTitleColor_, index);
  setChildViewControllerWithCurrentIndex(index);
  auto d = delegate();
  // A tap on the title that is already current counts as a reselection, and the index is left
  // unchanged.
  if (index == currentIndex_) {
    if (d) d->selectSelfwithIndex(currentIndex_);
    return;
  }
  currentIndex_ = index;
  // currentIndex_ takes any index, but the delegate only hears about indexes that have a child.
  if (d && index >= 0 && index < childCount()) {
    d->containerViewItemIndex(currentIndex_, childControllers_[currentIndex_]);
  }
}

void TabboContainerViewController::setChildViewControllerWithCurrentIndex(long index) {
  auto keepAlive = shared_from_this();
  // Only the child at index stays attached; an index outside the range detaches every child.
  for (long j = 0; j < childCount(); ++j) {
    const auto child = childControllers_[j];
    if (!child) continue;
    child->willMoveToParentViewController(this);
    if (j == index) {
      addChildViewController(child);
    } else {
      child->removeFromParentViewController();
    }
    child->didMoveToParentViewController(this);
  }
}

void TabboContainerViewController::setcontentScrollViewOffsetAnimation(double x) {
  auto strip = contentScrollView_;
  if (!strip) return;
  kit::View::animate(0.25, [&] { strip->setContentOffset({x, 0}); });
}

void TabboContainerViewController::scrollViewDidEndDecelerating(kit::ScrollView& scrollView) {
  const double width = scrollView.frame().width();
  if (width <= 0) return;
  // trunc makes a partial page count as the lower one; for example, an offset of 750 on a width of
  // 375 gives page 2.
  const long page = static_cast<long>(std::trunc(scrollView.contentOffset().x / width));
  if (page == currentIndex_) return;
  auto keepAlive = shared_from_this();
  currentIndex_ = page;
  if (menuView_)
    menuView_->setItemTextColor(menuItemTitleColor_, menuItemSelectedTitleColor_, page);
  if (auto d = delegate(); d && page >= 0 && page < childCount()) {
    d->containerViewItemIndex(page, childControllers_[page]);
  }
  // The delegate hears about the change before the child controllers are switched, unlike the tap
  // path, which switches them first.
  setChildViewControllerWithCurrentIndex(page);
}

double TabboContainerViewController::menuOffsetForIndex(long k) const {
  const auto& menuScroll = menuView_->scrollView();
  const long items = static_cast<long>(menuView_->itemViewArray().size());
  // One item has nowhere to move to (and would divide by zero).
  if (items <= 1) return 0;
  // The menu moves evenly from 0 to its full scroll range across the pages. For example, 8 items
  // of 75 points on a 375-point frame give a range of 225, so k = 3 gives 225 × 3 / 7 ≈ 96.4.
  return (menuScroll->contentSize().width - menuScroll->frame().width()) * k / (items - 1);
}

void TabboContainerViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  if (!menuView_) return;
  const double width = scrollView.frame().width();
  if (width <= 0) return;
  const double base = currentIndex_ * width;
  const double x = scrollView.contentOffset().x;
  // Moving right means the next page; an offset equal to base, or to its left, means the previous
  // one.
  const long next = x > base ? currentIndex_ + 1 : currentIndex_ - 1;
  if (next < 0 || next >= childCount()) return;
  // r is signed. For example, with a width of 375 and currentIndex_ 1, x = 450 gives base 375, r =
  // 0.2 and next = 2.
  const double r = (x - base) / width;

  const double from = menuOffsetForIndex(currentIndex_);
  const double to = menuOffsetForIndex(next);
  const auto& menuScroll = menuView_->scrollView();
  // Interpolates linearly between the two menu offsets, keeping the menu's vertical offset.
  menuScroll->setContentOffset({from + std::fabs(r) * (to - from), menuScroll->contentOffset().y});

  if (x > base) {
    menuView_->setIndicatorViewFrameWithRatio(r, true, currentIndex_);
  } else {
    // r is negative when moving left, so -r is the fraction travelled towards next; the indicator
    // is then placed relative to next instead of the current page.
    menuView_->setIndicatorViewFrameWithRatio(-r, false, next);
  }
}

}  // namespace mirthly
