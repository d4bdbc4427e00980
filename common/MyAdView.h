#pragma once
// The one banner ad the five channel feeds share. Each feed, when it becomes current, takes the
// banner view and places it in its own view (a view has one parent, so the banner moves to the
// feed that placed it last). The holder answers the ad service for it and is never shown itself.

#include <memory>
#include <string>

#include "kit/controls/AdBannerView.h"
#include "kit/ui/View.h"

namespace mirthly {

class MyAdView : public kit::View, public kit::AdBannerDelegate {
 public:
  // The one holder, made (thread-safely) on the first call. Main thread: it makes views.
  static std::shared_ptr<MyAdView> sharedInstance();

  const std::shared_ptr<kit::AdBannerView>& sharedAdView() const { return sharedAdView_; }

  // Ad service callbacks.
  std::string publisherId() override;
  void adWillShow(kit::AdBannerView& banner) override;
  void adDidFail(kit::AdBannerView& banner, const std::string& reason) override;
  void adDidShow(kit::AdBannerView& banner) override;
  void adDidClick(kit::AdBannerView& banner) override;
  void landingPageDidClose(kit::AdBannerView& banner) override;

  MyAdView();

 private:
  void SetupUI();
  std::shared_ptr<kit::AdBannerView> sharedAdView_;
};

}  // namespace mirthly
