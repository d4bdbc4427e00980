/*
 * Runs one splash through Idle, Loading, then Shown and Dismissed, or Failed, reporting each
 * outcome to a weakly held delegate. The load result and the later dismissal are both deferred
 * calls kept in pending_, and both reach the splash through weak pointers, so a destroyed splash
 * reports nothing. A splash cannot be run again: only the Idle state starts a load.
 */
#include "kit/controls/AdSplash.h"

#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Weakly.h"
#include "kit/services/Configuration.h"

namespace kit {

AdSplash::AdSplash(std::weak_ptr<AdSplashDelegate> delegate, std::string adUnitTag,
                   bool canSplashClick)
    : delegate_(std::move(delegate)),
      adUnitTag_(std::move(adUnitTag)),
      canSplashClick_(canSplashClick) {}

std::shared_ptr<AdSplash> AdSplash::create(std::weak_ptr<AdSplashDelegate> delegate,
                                           std::string adUnitTag, bool canSplashClick) {
  return std::make_shared<AdSplash>(std::move(delegate), std::move(adUnitTag), canSplashClick);
}

void AdSplash::loadAndDisplayUsingContainerView(const std::shared_ptr<View>& container) {
  // Once dismissed or failed the state never returns to Idle, so a new splash must be created to
  // show another.
  if (state_ != State::Idle) return;
  state_ = State::Loading;
  if (auto d = delegate())
    log::info("ad: splash " + adUnitTag_ + " for publisher " + d->publisherId());
  std::weak_ptr<AdSplash> weakSelf = weak_from_this();
  // The container is held weakly, so the splash does not keep it alive; if it is gone when the
  // result arrives the load fails.
  std::weak_ptr<View> weakContainer = container;
  // The switch is read now, at the call, not when the deferred result runs.
  const bool enabled = Configuration::shared().boolValue("ad_splash_enabled");
  // Results come on a later turn of the main loop, as a real ad's load does.
  pending_ = DelayedCall(0, [weakSelf, weakContainer, enabled] {
    auto self = weakSelf.lock();
    if (!self) return;
    auto c = weakContainer.lock();
    if (!enabled) {
      self->fail("splash ads are switched off");
    } else if (!c) {
      self->fail("the container view is gone");
    } else {
      self->show(c);
    }
  });
}

void AdSplash::show(const std::shared_ptr<View>& container) {
  state_ = State::Shown;
  creative_ = AdCreativeView::create(container->bounds(), "ad_splash");
  std::weak_ptr<AdSplash> weakSelf = weak_from_this();
  creative_->onTap = [weakSelf] {
    auto self = weakSelf.lock();
    // Taps are dropped when clicks are not allowed or once the splash has left the Shown state.
    if (!self || !self->canSplashClick_ || self->state_ != State::Shown) return;
    log::info("ad: splash clicked");
    if (auto d = self->delegate()) d->splashDidClick(*self);
  };
  container->addSubview(creative_);
  log::info("ad: splash shown");
  const double duration = Configuration::shared().numberValue("splash_duration");
  // The dismissal timer replaces the load call in pending_, so pending_ only ever holds the step
  // still to come.
  pending_ = DelayedCall(duration, weakly(this, [](AdSplash& self) { self.dismiss(); }));
  if (auto d = delegate()) d->splashDidShow(*this);
}

void AdSplash::dismiss() {
  // No state check: only the timer set in show() reaches this, so it runs once per shown splash.
  state_ = State::Dismissed;
  if (creative_) creative_->removeFromSuperview();
  creative_.reset();
  log::info("ad: splash dismissed");
  if (auto d = delegate()) d->splashDidDismiss(*this);
}

void AdSplash::fail(const std::string& reason) {
  // Failing leaves no creative behind, since show() never ran.
  state_ = State::Failed;
  log::info("ad: splash failed (" + reason + ")");
  if (auto d = delegate()) d->splashDidFail(*this, reason);
}

}  // namespace kit
