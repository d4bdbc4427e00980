#include "common/MyAdView.h"

#include <mutex>

#include "kit/foundation/Log.h"
#include "kit/foundation/SharedState.h"
#include "kit/services/Configuration.h"
#include "kit/ui/Screen.h"

namespace mirthly {

std::shared_ptr<MyAdView> MyAdView::sharedInstance() {
  static std::mutex mutex;
  static std::shared_ptr<MyAdView> instance;
  // A reset lets the holder go (its banner stops with it); the next call makes a new one.
  [[maybe_unused]] static const bool registered =
      kit::SharedState::registerReset("MyAdView::sharedInstance", [] {
        std::shared_ptr<MyAdView> old;
        std::lock_guard lock(mutex);
        old = std::move(instance);
      });
  std::lock_guard lock(mutex);
  if (!instance) {
    instance = std::make_shared<MyAdView>();
    // The banner holds its delegate weakly, so the holder must exist as a shared object first.
    instance->SetupUI();
  }
  return instance;
}

MyAdView::MyAdView() = default;

void MyAdView::SetupUI() {
  sharedAdView_ =
      kit::AdBannerView::create(kit::Rect(0, 0, kit::Screen::main().bounds().width(), 49));
  sharedAdView_->setAdUnitTag(kit::Configuration::shared().adBannerUnit());
  sharedAdView_->setAdType(0);
  sharedAdView_->setDelegate(std::static_pointer_cast<MyAdView>(shared_from_this()));
  sharedAdView_->start();
}

std::string MyAdView::publisherId() { return kit::Configuration::shared().adPublisherId(); }

void MyAdView::adWillShow(kit::AdBannerView&) {}

void MyAdView::adDidFail(kit::AdBannerView&, const std::string&) {}

void MyAdView::adDidShow(kit::AdBannerView&) {}

void MyAdView::adDidClick(kit::AdBannerView&) {}

void MyAdView::landingPageDidClose(kit::AdBannerView&) {
  kit::log::info("banner ad landing page closed");
}

}  // namespace mirthly
