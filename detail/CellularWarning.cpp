/*
 * Follows network reachability and drives one alert. checkReachability() registers the observer,
 * starts the internet monitor and checks once immediately. Each status change then goes through
 * updateInterfaceWithReachability(), which shows the alert on the first cellular status while
 * warnings are on and dismisses it on Wi-Fi. isShow limits the alert to one per cellular spell.
 */
#include "detail/CellularWarning.h"

#include <string>

CellularWarning::~CellularWarning() {
  // Dismissed without animation, because the owner is going away.
  if (wifiAlert && wifiAlert->isVisible()) wifiAlert->dismissWithClickedButtonIndex(0, false);
}

void CellularWarning::checkReachability(bool warns) {
  warns_ = warns;
  reachabilityObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::Reachability::kReachabilityChangedNotification, [this](const kit::Notification& note) {
        // Any Reachability object posting this notification is checked, not only reachability_.
        if (auto monitor = std::static_pointer_cast<kit::Reachability>(note.object)) {
          updateInterfaceWithReachability(*monitor);
        }
      });
  reachability_ = kit::Reachability::reachabilityForInternetConnection();
  reachability_->startNotifier();
  updateInterfaceWithReachability(*reachability_);
}

void CellularWarning::updateInterfaceWithReachability(kit::Reachability& reachability) {
  switch (reachability.currentReachabilityStatus()) {
    case kit::Reachability::NetworkStatus::ReachableViaWWAN:
      // isShow stays set until Wi-Fi returns, so repeated cellular notifications never stack
      // alerts.
      if (!isShow && warns_) {
        showWifiAlert();
        isShow = true;
      }
      break;
    case kit::Reachability::NetworkStatus::ReachableViaWiFi:
      // No alert may ever have been shown.
      if (wifiAlert) wifiAlert->dismissWithClickedButtonIndex(0, true);
      isShow = false;
      break;
    // With no network nothing changes: an alert already up stays, and isShow keeps a return to
    // cellular from warning again.
    case kit::Reachability::NetworkStatus::NotReachable:
      break;
  }
}

void CellularWarning::showWifiAlert() {
  wifiAlert = kit::AlertView::create("您正使用移动网络",
                                     "观看视频会产生大量流量费用，建议您连接WiFi后再观看", {},
                                     std::string("我知道了"));
  wifiAlert->show();
}
