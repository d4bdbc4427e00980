#pragma once
// Pull-to-refresh and load-more for a table: the engine (RefreshControl) is made by setup() and
// kept with the table for its life; every other call does nothing on a table without setup().

#include <functional>
#include <memory>
#include <string>

#include "common/RefreshControl.h"
#include "kit/ui/TableView.h"

namespace mirthly {

class TableViewPullRefresh {
 public:
  // Makes and attaches the engine once; later calls do nothing.
  static void setup(kit::TableView& table);
  // The attached engine, or null.
  static std::shared_ptr<RefreshControl> scrollViewListen(kit::TableView& table);

  static void setPullDownEnable(kit::TableView& table, bool enabled);
  static void setLoadMoreEnable(kit::TableView& table, bool enabled);
  // The owner's loading block: true for a refresh, false for a load-more. It must not hold the
  // owner strongly.
  static void setLoadingBlock(kit::TableView& table, RefreshControl::LoadingBlock block);
  static void startPullDownAnimate(kit::TableView& table);
  static void startTapPullDownAnimate(kit::TableView& table);
  static void stopPullDownWith(kit::TableView& table, const std::string& tips);
  static void stopTapPullDownWith(kit::TableView& table, const std::string& tips);
  static void stopLoadMoreWith(kit::TableView& table, const std::string& tips);
};

}  // namespace mirthly
