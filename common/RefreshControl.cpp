/*
 * Drives the header and footer from the observed scroll view: offset changes run both gestures in
 * scrollViewDidScroll, and size changes re-place the footer in refreshLoadMore. A refresh runs
 * startRefresh (header state 2, top inset +36), then startLoad after a delay, then the owner's
 * block with true, then stopRefresh (state 3, with the inset taken back half a second later). A
 * load-more calls willStartLoadMore 0.7 s after the footer arms. Several methods call
 * shared_from_this, so the engine must be held by a shared_ptr.
 */
#include "common/RefreshControl.h"

#include <algorithm>

#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Weakly.h"

namespace mirthly {

namespace {
// Keeps the vectors from growing: calls that have already run or been cancelled are removed before
// a new one is added.
void dropFinished(std::vector<kit::DelayedCall>& calls) {
  std::erase_if(calls, [](const kit::DelayedCall& call) { return !call.isPending(); });
}
}  // namespace

RefreshControl::RefreshControl() = default;

RefreshControl::~RefreshControl() { kit::log::info("RefreshControl dealloc"); }

void RefreshControl::listenScrollView(const std::shared_ptr<kit::ScrollView>& scrollView,
                                      bool isWebView) {
  // A null scroll view leaves the current scroll view and its observations as they are.
  if (!scrollView) return;
  listenScrollView_ = scrollView;
  isWebView_ = isWebView;
  offsetObservation_ = scrollView->observeContentOffset(kit::weakly(
      this, [](RefreshControl& self, kit::ScrollView& s) { self.scrollViewDidScroll(s); }));
  sizeObservation_ = scrollView->observeContentSize(
      kit::weakly(this, [](RefreshControl& self, kit::ScrollView&) { self.refreshLoadMore(); }));
}

void RefreshControl::stopListenScrollView(const std::shared_ptr<kit::ScrollView>& scrollView) {
  // A null argument stops listening unconditionally; a scroll view other than the listened one is
  // ignored.
  if (scrollView && scrollView != listenScrollView_.lock()) return;
  offsetObservation_.reset();
  sizeObservation_.reset();
}

// --- Switches ---

void RefreshControl::setPullDownEnabled(bool enabled) {
  pullDownEnabled_ = enabled;
  auto scrollView = listenScrollView_.lock();
  if (enabled) {
    if (!viewPullDown_) {
      // Without a scroll view the header is made 0 points wide and added nowhere, and a later call
      // with true does not add it, since it already exists.
      const double width = scrollView ? scrollView->frame().width() : 0;
      viewPullDown_ = PullRefreshView::create({0, -kHeaderHeight, width, kHeaderHeight});
      viewPullDown_->setAutoresizingMask(kit::AutoresizingFlexibleWidth);
      if (scrollView) scrollView->addSubview(viewPullDown_);
    }
  } else if (viewPullDown_) {
    viewPullDown_->removeFromSuperview();
    viewPullDown_.reset();
  }
}

void RefreshControl::setLoadMoreEnabled(bool enabled) {
  loadMoreEnabled_ = enabled;
  auto scrollView = listenScrollView_.lock();
  if (!scrollView) {
    if (!enabled) loadMore_.reset();
    return;
  }
  const double width = scrollView->frame().width();
  kit::EdgeInsets insets = scrollView->contentInset();
  if (enabled) {
    // The footer goes below the content, or below the visible area when the content is shorter:
    // content 300 in a 600-point view puts it at y 600.
    const double y = std::max(scrollView->contentSize().height, scrollView->frame().height());
    if (!loadMore_) {
      loadMore_ = LoadMoreView::create({0, y, width, kFooterHeight});
      loadMore_->setAutoresizingMask(kit::AutoresizingFlexibleWidth);
    }
    if (loadMore_->superview() != scrollView) scrollView->addSubview(loadMore_);
    insets.bottom = kFooterHeight;
    scrollView->setContentInset(insets);
    loadMore_->setFrame({0, y, width, kFooterHeight});
  } else {
    if (loadMore_) loadMore_->removeFromSuperview();
    loadMore_.reset();
    insets.bottom = 0;
    scrollView->setContentInset(insets);
  }
}

// --- Watching the scroll view ---

void RefreshControl::scrollViewDidScroll(kit::ScrollView& scrollView) {
  auto keepAlive = shared_from_this();
  const double y = scrollView.contentOffset().y;
  const double top = scrollView.contentInset().top;
  if (pullDownEnabled_ && y < -top) {
    auto header = viewPullDown_;
    if (header) header->setDownOffset(-y);
    const int state = header ? header->state() : 0;
    if (scrollView.isDragging()) {
      // While dragging, the header is armed (1) once pulled 60 more points, else 0: with top 64, y
      // -130 is under -124, so it is armed. State 2 is left alone.
      if (header && state != 2) header->setState(y < -kPullThreshold - top ? 1 : 0);
    } else if (state == 1) {
      startPullRefresh();
    }
    return;
  }
  if (y > 0 && loadMoreEnabled_ && loadMore_) {
    const double height = scrollView.frame().height();
    const double content = std::max(scrollView.contentSize().height, height);
    // How far the view is scrolled past the content's end: height 600, content 1000 and y 430 give
    // 30, which arms the footer.
    const double shown = y - (content - height);
    if (shown < kLoadMoreDistance) {
      if (loadMore_->state() != 0) {
        loadMore_->setState(0);
        // Scrolling back under 30 points disarms the footer and cancels the scheduled start.
        cancelLoadMore();
      }
    } else if (loadMore_->state() != 1) {
      loadMore_->setState(1);
      dropFinished(pendingLoadMores_);
      pendingLoadMores_.emplace_back(
          0.7, kit::weakly(this, [](RefreshControl& self) { self.willStartLoadMore(); }));
    }
  }
}

void RefreshControl::refreshLoadMore() {
  if (!loadMoreEnabled_) return;
  auto scrollView = listenScrollView_.lock();
  if (!scrollView) return;
  auto keepAlive = shared_from_this();
  // This is read before the size change below, so the footer's y uses the old height, or the
  // view's height if that is larger.
  const double contentHeight = scrollView->contentSize().height;
  const kit::Rect frame = scrollView->frame();
  // A short list is made one point taller than the view so that it can still be dragged up.
  if (contentHeight <= frame.height())
    scrollView->setContentSize({frame.width(), frame.height() + 1});
  kit::EdgeInsets insets = scrollView->contentInset();
  insets.bottom = kFooterHeight;
  scrollView->setContentInset(insets);
  const double y = std::max(contentHeight, frame.height());
  if (loadMore_ && loadMore_->frame().y() != y) {
    loadMore_->setFrame({0, y, frame.width(), kFooterHeight});
    loadMore_->setState(0);
  }
}

void RefreshControl::cancelLoadMore() { pendingLoadMores_.clear(); }

void RefreshControl::willStartLoadMore() {
  if (startLoading_) startLoading_(false);
}

// --- Refreshing ---

void RefreshControl::animateTopInset(double delta) {
  auto scrollView = listenScrollView_.lock();
  if (!scrollView) return;
  kit::View::animate(0.25, [&] {
    kit::EdgeInsets insets = scrollView->contentInset();
    insets.top += delta;
    scrollView->setContentInset(insets);
  });
}

void RefreshControl::startRefresh(bool fromTap) {
  auto keepAlive = shared_from_this();
  // Ignored while the header reports a refresh, which lasts until its result text has slid away.
  if (viewPullDown_ && viewPullDown_->refreshing()) return;
  if (viewPullDown_) viewPullDown_->setState(2);
  auto scrollView = listenScrollView_.lock();
  // For a web view or a tap the offset is set to -36, which brings the header into view; a pull on
  // a table keeps its own offset.
  if (scrollView && (isWebView_ || fromTap)) {
    scrollView->setContentOffset({scrollView->contentOffset().x, -kRefreshInset});
  }
  animateTopInset(kRefreshInset);
  dropFinished(pendingStarts_);
  // The loading block runs 0.25 s (tap) or 0.5 s (pull) after the inset starts animating.
  pendingStarts_.emplace_back(
      fromTap ? 0.25 : 0.5, kit::weakly(keepAlive, [](RefreshControl& self) { self.startLoad(); }));
}

void RefreshControl::startPullRefresh() { startRefresh(false); }

void RefreshControl::startTapPullRefresh() { startRefresh(true); }

void RefreshControl::startLoad() {
  if (startLoading_) startLoading_(true);
}

void RefreshControl::stopRefresh(const std::string& tips, bool fromTap) {
  // Only a refresh in state 2 can be stopped, so a second stop, or a stop without a refresh, does
  // nothing.
  if (!viewPullDown_ || viewPullDown_->state() != 2) return;
  auto keepAlive = shared_from_this();
  const bool resetOffset = isWebView_ || fromTap;
  std::weak_ptr<kit::ScrollView> weakScrollView = listenScrollView_;
  // Half a second later, whatever happens meanwhile; but never into a scroll view or engine
  // that has gone.
  kit::dispatch::main().after(
      0.5, kit::weakly(keepAlive, [weakScrollView, resetOffset](RefreshControl& self) {
        auto scrollView = weakScrollView.lock();
        if (!scrollView) return;
        if (resetOffset) scrollView->setContentOffset({scrollView->contentOffset().x, 0});
        self.animateTopInset(-kRefreshInset);
      }));
  auto header = viewPullDown_;
  // From a tap the text is given before state 3 begins; from a pull the state changes first and
  // the text follows.
  if (fromTap) {
    header->setTips(tips);
    header->setState(3);
  } else {
    header->setState(3);
    header->setTips(tips);
  }
}

void RefreshControl::stopPullRefreshWithTips(const std::string& tips) { stopRefresh(tips, false); }

void RefreshControl::stopTapPullRefreshWithTips(const std::string& tips) {
  stopRefresh(tips, true);
}

void RefreshControl::stopLoadMoreWith(const std::string& tips) {
  if (!loadMore_) return;
  auto footer = loadMore_;
  // The footer returns to state 0, so the next scroll past 30 points arms it again.
  footer->setState(0);
  footer->setTips(tips);
}

}  // namespace mirthly
