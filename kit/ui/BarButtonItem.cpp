/*
 * Factories for the two kinds of item; each leaves the other kind's fields at their defaults.
 */
#include "kit/ui/BarButtonItem.h"

namespace kit {

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView_ = std::move(view);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
  auto item = std::make_shared<BarButtonItem>();
  item->fixedSpace_ = true;
  item->width_ = width;
  return item;
}

}  // namespace kit
