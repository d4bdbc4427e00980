#pragma once
// The modal page on which one video plays: the video's web page in a band across the middle of
// the screen, its title at the bottom left, a back button and a share button titled with the share
// count. It warns once while the device is on a cellular network, and shares the video through
// the share sheet; a successful share is counted on the server only for a signed-in member.

#include <memory>
#include <string>

#include "common/ShareSession.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/net/Reachability.h"
#include "kit/net/ScopedRequest.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

namespace mirthly {

class PlayVideoViewController : public kit::ViewController {
 public:

  PlayVideoViewController(std::string urlString, std::string description, std::string shareCount,
                          std::string infoId, std::string imageUrl);

  void viewDidLoad() override;

  // The band the video's web page plays in.
  const std::shared_ptr<kit::View>& webView() const { return _webView; }

 private:
  void setUp();
  void checkReachability();
  void updateInterfaceWithReachability(kit::Reachability& reachability);
  void showWifiAlert();
  void back();
  void share();
  void showVexActivity();
  void shareCountWithId(const std::string& infoId, const std::string& type);

  std::string videoUrl;
  std::string _descriptionStr;
  std::string _shareCount;
  std::string _infoId;
  std::string _imageUrl;

  std::shared_ptr<kit::Button> _backBtn;
  std::shared_ptr<kit::Button> _shareBtn;
  std::shared_ptr<kit::Label> _description;
  std::shared_ptr<kit::View> _webView;

  std::shared_ptr<kit::AlertView> wifiAlert;
  bool isShow = false;
  std::shared_ptr<kit::Reachability> _reachability;
  kit::ObserverToken reachabilityObserver_;

  std::shared_ptr<ShareSession> share_;
  kit::ScopedRequest countRequest_;
};

}  // namespace mirthly
