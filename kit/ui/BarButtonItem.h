#pragma once
// An item of a navigation bar: a custom view (usually a button), or a fixed space whose width
// may be negative to pull the next item towards the bar's edge.

#include <memory>

namespace kit {

class View;

class BarButtonItem {
 public:
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  static std::shared_ptr<BarButtonItem> fixedSpace(double width);

  const std::shared_ptr<View>& customView() const { return customView_; }
  bool isFixedSpace() const { return fixedSpace_; }
  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }

 private:
  std::shared_ptr<View> customView_;
  bool fixedSpace_ = false;
  double width_ = 0;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

}  // namespace kit
