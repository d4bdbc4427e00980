/*
 * Starts the banner once, then on a deferred call either reports a failure or builds an
 * AdCreativeView subview whose tap leads to clicked(). The delegate is held weakly and read fresh
 * at each step, and pending_ keeps the one deferred call the view currently owns.
 */
#include "kit/controls/AdBannerView.h"

#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Weakly.h"
#include "kit/services/Configuration.h"

namespace kit {

AdBannerView::AdBannerView(const Rect& frame) : View(frame) {}

std::shared_ptr<AdBannerView> AdBannerView::create(const Rect& frame) {
  return std::make_shared<AdBannerView>(frame);
}

void AdBannerView::start() {
  if (started_) return;
  started_ = true;
  // Since load() reads the delegate only when this deferred call runs, a delegate set right after
  // start() still gets every report.
  pending_ = DelayedCall(0, weakly(this, [](AdBannerView& self) { self.load(); }));
}

void AdBannerView::load() {
  // With no delegate the publisher and location questions are skipped, and the banner still loads
  // or fails quietly.
  auto d = delegate();
  if (d) {
    const std::string publisher = d->publisherId();
    const bool location = d->locationAllowed();
    log::info("ad: banner " + adUnitTag_ + " for publisher " + publisher +
              (location ? " (location allowed)" : ""));
  }
  if (!Configuration::shared().boolValue("ad_banner_enabled")) {
    log::info("ad: banner " + adUnitTag_ + " failed");
    if (d) d->adDidFail(*this, "banner ads are switched off");
    return;
  }
  if (d) d->adWillShow(*this);
  creative_ = AdCreativeView::create(bounds(), "ad_banner");
  creative_->onTap = weakly(this, [](AdBannerView& self) { self.clicked(); });
  addSubview(creative_);
  // The delegate is read again after adWillShow, so a delegate swapped inside that callback is the
  // one told the ad was shown.
  if (auto later = delegate()) later->adDidShow(*this);
}

void AdBannerView::clicked() {
  log::info("ad: banner " + adUnitTag_ + " clicked");
  if (auto d = delegate()) d->adDidClick(*this);
  // weak_from_this() gives a View pointer, cast back below, so the deferred report is dropped if
  // the banner is destroyed first.
  std::weak_ptr<View> weakSelf = weak_from_this();
  pending_ = DelayedCall(0, [weakSelf] {
    auto self = std::static_pointer_cast<AdBannerView>(weakSelf.lock());
    if (!self) return;
    if (auto d = self->delegate()) d->landingPageDidClose(*self);
  });
}

}  // namespace kit
