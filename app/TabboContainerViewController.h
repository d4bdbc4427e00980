#pragma once
// The paging container of the root screen: a row of tab titles (TabboScrollMenuView) above a
// horizontally paged strip holding the views of its child controllers side by side. A title tap
// or a swipe changes the current page; while the strip moves, the indicator under the titles
// follows in proportion. The delegate hears when another page becomes current and when the
// current title is selected again (also once when the view loads).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/TabboScrollMenuView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ViewController.h"

namespace mirthly {

class TabboContainerViewControllerDelegate {
 public:
  virtual ~TabboContainerViewControllerDelegate() = default;
  virtual void containerViewItemIndex(
      long index, const std::shared_ptr<kit::ViewController>& currentController) = 0;
  virtual void selectSelfwithIndex(long index) = 0;
};

class TabboContainerViewController : public kit::ViewController,
                                     public kit::ScrollViewDelegate,
                                     public TabboScrollMenuViewDelegate {
 public:
  // The initialiser: stores everything, becomes a child of `parent` and takes each controller's
  // title; the view is not loaded. Colours may be absent (the menu then keeps its own).
  static std::shared_ptr<TabboContainerViewController> create(
      std::vector<std::shared_ptr<kit::ViewController>> controllers, double topBarHeight,
      const std::shared_ptr<kit::ViewController>& parent,
      std::optional<kit::Color> menuItemTitleColor,
      std::optional<kit::Color> menuItemSelectedTitleColor,
      std::optional<kit::Color> itemIndicatorColor, long shadowViewState);
  TabboContainerViewController();

  // 0 (the default): the menu is the parent's navigation title view; otherwise it sits in the
  // container's own view under the top bar.
  long segmentBarlocation() const { return segmentBarlocation_; }
  void setSegmentBarlocation(long location) { segmentBarlocation_ = location; }
  std::shared_ptr<TabboContainerViewControllerDelegate> delegate() const {
    return delegate_.lock();
  }
  void setDelegate(std::weak_ptr<TabboContainerViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  double topBarHeight() const { return topBarHeight_; }
  long currentIndex() const { return currentIndex_; }
  const std::shared_ptr<TabboScrollMenuView>& menuView() const { return menuView_; }
  const std::shared_ptr<kit::ScrollView>& contentScrollView() const { return contentScrollView_; }
  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::shared_ptr<kit::ViewController>>& childControllers() const {
    return childControllers_;
  }
  // Held weakly: the parent holds the container as its child.
  std::shared_ptr<kit::ViewController> parentVCtrl() const { return parentVCtrl_.lock(); }
  void setMenuItemFont(std::optional<kit::Font> font) { menuItemFont_ = std::move(font); }
  void setMenuBackGroudColor(std::optional<kit::Color> color) { menuBackGroudColor_ = color; }
  long shadowViewState() const { return shadowViewState_; }

  void viewDidLoad() override;

  // Selects a page as a title tap does.
  void scrollMenuViewSelectedIndex(long index) override;
  // Makes that page's controller the only attached child controller.
  void setChildViewControllerWithCurrentIndex(long index);
  // Moves the strip to (x, 0) in a 0.25 s animation.
  void setcontentScrollViewOffsetAnimation(double x);

  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;

 private:
  long childCount() const { return static_cast<long>(childControllers_.size()); }
  // The menu's offset when page k is current.
  double menuOffsetForIndex(long k) const;

  long segmentBarlocation_ = 0;
  std::weak_ptr<TabboContainerViewControllerDelegate> delegate_;
  double topBarHeight_ = 0;
  long currentIndex_ = 0;
  std::shared_ptr<TabboScrollMenuView> menuView_;
  std::shared_ptr<kit::ScrollView> contentScrollView_;
  std::vector<std::string> titles_;
  std::vector<std::shared_ptr<kit::ViewController>> childControllers_;
  std::weak_ptr<kit::ViewController> parentVCtrl_;
  std::optional<kit::Font> menuItemFont_;
  std::optional<kit::Color> menuItemTitleColor_;
  std::optional<kit::Color> menuItemSelectedTitleColor_;
  std::optional<kit::Color> menuBackGroudColor_;
  std::optional<kit::Color> menuIndicatorColor_;
  long shadowViewState_ = 0;
};

}  // namespace mirthly
