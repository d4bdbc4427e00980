#pragma once

// The warning a video gives while the phone is on a cellular network: shown once a cellular
// spell, taken back when Wi-Fi returns or when its screen goes. The detail screen of a video
// item and the video page both give it; each holds one for as long as it lives.

#include <memory>

#include "kit/foundation/NotificationCenter.h"
#include "kit/net/Reachability.h"
#include "kit/ui/AlertView.h"

class CellularWarning {
 public:
  CellularWarning() = default;
  // The warning goes with its screen: it speaks of that screen's video.
  ~CellularWarning();
  // The observer reaches this object by address: it stays where its screen put it.
  CellularWarning(const CellularWarning&) = delete;
  CellularWarning& operator=(const CellularWarning&) = delete;

  // Follows the network from now on and warns at once when it is cellular. With `warns` false
  // (an item that is no video) it follows the network but never warns.
  void checkReachability(bool warns = true);

 private:
  void updateInterfaceWithReachability(kit::Reachability& reachability);
  void showWifiAlert();

  bool warns_ = true;
  std::shared_ptr<kit::AlertView> wifiAlert;
  bool isShow = false;
  std::shared_ptr<kit::Reachability> reachability_;
  // Last, so it goes first: no change of network reaches a half-destroyed warning.
  kit::ObserverToken reachabilityObserver_;
};
