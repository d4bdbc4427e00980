#pragma once
// The pull-to-refresh engine of one scroll view (a table, or a web view's scroll view). It
// watches the content offset and size, moves the header (PullRefreshView) and the footer
// (LoadMoreView) through their states, changes the insets, and calls the owner's loading block:
// with true when a refresh starts, with false when a load-more starts. The owner ends each load
// with a stop call carrying the text to show.
//
// The engine is kept with its scroll view (TableViewPullRefresh / WebViewPullRefresh) and goes
// with it; the observation ends before the scroll view does, and no delayed call outlives either.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/LoadMoreView.h"
#include "common/PullRefreshView.h"
#include "kit/foundation/DelayedCall.h"
#include "kit/ui/ScrollView.h"

namespace mirthly {

class RefreshControl : public std::enable_shared_from_this<RefreshControl> {
 public:
  using LoadingBlock = std::function<void(bool isPullDown)>;

  // Header geometry and the rules of both gestures, in points.
  static constexpr double kHeaderHeight = 42;
  static constexpr double kFooterHeight = 36;
  static constexpr double kRefreshInset = 36;
  static constexpr double kPullThreshold = 60;
  static constexpr double kLoadMoreDistance = 30;

  RefreshControl();
  ~RefreshControl();

  // Observes `scrollView` (held weakly). `isWebView`: the scroll view of a web view, whose
  // offset the engine moves itself when a refresh starts and ends.
  void listenScrollView(const std::shared_ptr<kit::ScrollView>& scrollView, bool isWebView = false);
  void stopListenScrollView(const std::shared_ptr<kit::ScrollView>& scrollView);
  std::shared_ptr<kit::ScrollView> listenScrollView() const { return listenScrollView_.lock(); }

  bool pullDownEnabled() const { return pullDownEnabled_; }
  void setPullDownEnabled(bool enabled);
  bool loadMoreEnabled() const { return loadMoreEnabled_; }
  void setLoadMoreEnabled(bool enabled);
  void setStartLoading(LoadingBlock block) { startLoading_ = std::move(block); }

  void startPullRefresh();
  void startTapPullRefresh();
  void startLoad();
  void stopPullRefreshWithTips(const std::string& tips);
  void stopTapPullRefreshWithTips(const std::string& tips);
  void stopLoadMoreWith(const std::string& tips);
  void refreshLoadMore();
  void willStartLoadMore();
  void scrollViewDidScroll(kit::ScrollView& scrollView);

  const std::shared_ptr<PullRefreshView>& viewPullDown() const { return viewPullDown_; }
  const std::shared_ptr<LoadMoreView>& loadMore() const { return loadMore_; }

 private:
  void startRefresh(bool fromTap);
  void stopRefresh(const std::string& tips, bool fromTap);
  void animateTopInset(double delta);
  void cancelLoadMore();

  std::weak_ptr<kit::ScrollView> listenScrollView_;
  bool isWebView_ = false;
  std::shared_ptr<PullRefreshView> viewPullDown_;
  std::shared_ptr<LoadMoreView> loadMore_;
  bool pullDownEnabled_ = false;
  bool loadMoreEnabled_ = false;
  LoadingBlock startLoading_;
  kit::ScrollViewObservation offsetObservation_;
  kit::ScrollViewObservation sizeObservation_;
  // Delayed performs: each is cancelled when the engine goes.
  std::vector<kit::DelayedCall> pendingStarts_;
  std::vector<kit::DelayedCall> pendingLoadMores_;
};

}  // namespace mirthly
