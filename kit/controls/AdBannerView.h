#pragma once
// A banner ad view. The stand-in draws the bundled banner creative once started, or stays empty
// and reports a failure when `ad_banner_enabled` is false. Callbacks come on the main loop's next
// turn after start(): the publisher id and the location permission are asked, then "will show"
// and "shown" (counted as seen), or "failed". A tap on the creative reports a click; the
// stand-in has no landing page to show, so "landing page closed" follows on the next turn.

#include <memory>
#include <string>

#include "kit/controls/AdCreativeView.h"
#include "kit/foundation/DelayedCall.h"
#include "kit/ui/View.h"

namespace kit {

class AdBannerView;

class AdBannerDelegate {
 public:
  virtual ~AdBannerDelegate() = default;
  // The publisher the ad is served for.
  virtual std::string publisherId() = 0;
  // Whether the ad may use the device's location.
  virtual bool locationAllowed() { return false; }
  virtual void adWillShow(AdBannerView& /*banner*/) {}
  virtual void adDidFail(AdBannerView& /*banner*/, const std::string& /*reason*/) {}
  virtual void adDidShow(AdBannerView& /*banner*/) {}
  virtual void adDidClick(AdBannerView& /*banner*/) {}
  virtual void landingPageDidClose(AdBannerView& /*banner*/) {}
};

class AdBannerView : public View {
 public:
  explicit AdBannerView(const Rect& frame = {});
  static std::shared_ptr<AdBannerView> create(const Rect& frame = {});

  const std::string& adUnitTag() const { return adUnitTag_; }
  void setAdUnitTag(std::string tag) { adUnitTag_ = std::move(tag); }
  // 0: the plain banner.
  int adType() const { return adType_; }
  void setAdType(int type) { adType_ = type; }
  std::shared_ptr<AdBannerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AdBannerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Loads the ad; later calls do nothing.
  void start();
  bool isStarted() const { return started_; }
  // The creative once shown; null while loading and after a failure.
  std::shared_ptr<AdCreativeView> creativeView() const { return creative_; }

 private:
  void load();
  void clicked();

  std::string adUnitTag_;
  int adType_ = 0;
  std::weak_ptr<AdBannerDelegate> delegate_;
  bool started_ = false;
  std::shared_ptr<AdCreativeView> creative_;
  DelayedCall pending_;
};

}  // namespace kit
