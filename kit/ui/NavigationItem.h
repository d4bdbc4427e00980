#pragma once
// What a controller shows in a navigation bar while it is on top: a title (or a title view) and
// lists of bar items on the left and on the right.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/BarButtonItem.h"

namespace kit {

class View;

class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);

  // Items from the outer edge inwards (the first left item is leftmost, the first right item
  // rightmost).
  const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items);
  void setLeftBarButtonItem(BarButtonItemPtr item);
  const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<BarButtonItemPtr> items);
  void setRightBarButtonItem(BarButtonItemPtr item);
  BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides);

  // Called after every change (the bar showing the item listens).
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void changed() {
    if (changed_) changed_();
  }
  std::function<void()> changed_;
  std::string title_;
  std::shared_ptr<View> titleView_;
  std::vector<BarButtonItemPtr> left_;
  std::vector<BarButtonItemPtr> right_;
  bool hidesBackButton_ = false;
};

}  // namespace kit
