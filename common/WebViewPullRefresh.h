#pragma once
// Pull-to-refresh for a web view, on the scroll view the web view shows its page in (pull-down
// only: no load-more). The engine is made by setup() and kept with that scroll view; every
// other call does nothing without setup(). When a refresh starts and ends the engine also moves
// the page itself (to 36 points down, and back to the top), as web pages need.

#include <memory>
#include <string>

#include "common/RefreshControl.h"
#include "kit/ui/ScrollView.h"

namespace mirthly {

class WebViewPullRefresh {
 public:
  static void setup(kit::ScrollView& webScrollView);
  static std::shared_ptr<RefreshControl> scrollViewListen(kit::ScrollView& webScrollView);

  static void setPullDownEnable(kit::ScrollView& webScrollView, bool enabled);
  static void setLoadingBlock(kit::ScrollView& webScrollView, RefreshControl::LoadingBlock block);
  static void startPullDownAnimate(kit::ScrollView& webScrollView);
  static void startTapPullDownAnimate(kit::ScrollView& webScrollView);
  static void stopPullDownWith(kit::ScrollView& webScrollView, const std::string& tips);
  static void stopTapPullDownWith(kit::ScrollView& webScrollView, const std::string& tips);
};

}  // namespace mirthly
