#pragma once
// The splash ad. The stand-in shows the bundled splash creative in the container it is given,
// reports it shown on the main loop's next turn and dismissed `splash_duration` seconds later
// (configuration, default 5), or reports a failure at once when `ad_splash_enabled` is false.
// A tap on the creative, when taps are allowed, is reported as a click.

#include <memory>
#include <string>

#include "kit/controls/AdCreativeView.h"
#include "kit/foundation/DelayedCall.h"
#include "kit/ui/View.h"

namespace kit {

class AdSplash;

class AdSplashDelegate {
 public:
  virtual ~AdSplashDelegate() = default;
  // The publisher the ad is served for.
  virtual std::string publisherId() = 0;
  virtual void splashDidShow(AdSplash& /*splash*/) {}
  virtual void splashDidFail(AdSplash& /*splash*/, const std::string& /*reason*/) {}
  virtual void splashDidDismiss(AdSplash& /*splash*/) {}
  virtual void splashDidClick(AdSplash& /*splash*/) {}
};

class AdSplash : public std::enable_shared_from_this<AdSplash> {
 public:
  static std::shared_ptr<AdSplash> create(std::weak_ptr<AdSplashDelegate> delegate,
                                          std::string adUnitTag, bool canSplashClick);

  std::shared_ptr<AdSplashDelegate> delegate() const { return delegate_.lock(); }
  // Clearing the delegate silences every later report; the ad still runs its course.
  void setDelegate(std::weak_ptr<AdSplashDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& adUnitTag() const { return adUnitTag_; }
  bool canSplashClick() const { return canSplashClick_; }

  // Shows the splash filling `container`. A second call while one runs does nothing.
  void loadAndDisplayUsingContainerView(const std::shared_ptr<View>& container);

  enum class State { Idle, Loading, Shown, Dismissed, Failed };
  State state() const { return state_; }
  // The creative while shown; null otherwise.
  std::shared_ptr<AdCreativeView> creativeView() const { return creative_; }

  AdSplash(std::weak_ptr<AdSplashDelegate> delegate, std::string adUnitTag, bool canSplashClick);

 private:
  void show(const std::shared_ptr<View>& container);
  void dismiss();
  void fail(const std::string& reason);

  std::weak_ptr<AdSplashDelegate> delegate_;
  std::string adUnitTag_;
  bool canSplashClick_;
  State state_ = State::Idle;
  std::shared_ptr<AdCreativeView> creative_;
  DelayedCall pending_;
};

}  // namespace kit
