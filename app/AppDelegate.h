#pragma once
// The application delegate: puts up the window with the root screen, asks the server for the
// two start-up flags, covers the screen with the splash ad, prepares the member session and the
// cookies, starts the analytics, push and sharing services and registers for notifications.
// When the splash is over it posts "updateUI". At every activation it checks on a thread of its
// own whether a newer version is published. It owns the window that full-screen views of other
// screens add themselves to.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/UpdateManifest.h"
#include "kit/controls/AdSplash.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/Values.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"

namespace mirthly {

class AppDelegate : public kit::ApplicationDelegate,
                    public kit::AdSplashDelegate,
                    public kit::AlertViewDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  static constexpr const char* kUpdateManifestPath = "/update/ios/versioninfo.json";
  static constexpr const char* kUpdateButtonTitle = "升级";
  static constexpr const char* kAcceptIdentifier = "ACCEPT_IDENTIFIER";
  static constexpr const char* kInviteCategory = "INVITE_CATEGORY";
  // Seconds of the splash countdown tick; the enter button shows at the third tick.
  // The tag of the splash ad's place on the splash cover.
  static constexpr int kSplashAdTag = 0x5341;
  static constexpr double kCountdownInterval = 1.0;
  static constexpr int kTicksBeforeEnter = 3;
  static constexpr const char* kDesktopSystemVersion = "9.0";

  AppDelegate() = default;
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // --- The application's events ---
  std::shared_ptr<kit::Window> window() const override { return window_; }
  void setWindow(std::shared_ptr<kit::Window> window) { window_ = std::move(window); }

  bool didFinishLaunchingWithOptions(kit::Application& app, const kit::Json& options) override;
  void applicationDidBecomeActive(kit::Application& app) override;
  bool handleOpenURL(kit::Application& app, const std::string& url) override;
  bool openURL(kit::Application& app, const std::string& url, const std::string& sourceApplication,
               const kit::Json& annotation) override;
  void didReceiveRemoteNotification(kit::Application& app, const kit::Json& userInfo) override;
  void didReceiveLocalNotification(kit::Application& app, const kit::Json& notification) override;
  void didRegisterForRemoteNotificationsWithDeviceToken(kit::Application& app,
                                                        const std::string& token) override;
  void didFailToRegisterForRemoteNotificationsWithError(kit::Application& app,
                                                        const std::string& error) override;
  void handleActionWithIdentifier(kit::Application& app, const std::string& identifier,
                                  const kit::Json& notification,
                                  std::function<void()> completion) override;

  // --- The splash ad's callbacks ---
  std::string publisherId() override;
  void splashDidShow(kit::AdSplash& splash) override;
  void splashDidFail(kit::AdSplash& splash, const std::string& reason) override;
  void splashDidDismiss(kit::AdSplash& splash) override;
  void splashDidClick(kit::AdSplash& /*splash*/) override {}

  // --- The update alert ---
  void clickedButtonAtIndex(kit::AlertView& alertView, long buttonIndex) override;

  // --- Own operations ---
  void isShowTipsView();
  void getShareDomain();
  void initAdSplash();
  void registerPush();
  void registerPushForIOS8();
  void initSocialSharePlatForm();
  void enter();
  void count();
  // Starts a check of the update manifest on a thread of its own.
  void checkUpdate();
  // Opens the address of the update shown, when it is an http(s) address.
  void callUpdate();
  // Removes, on a background thread, the copies that writes of earlier runs killed in the middle
  // left in the home and the photo album. The launch asks for it after the first frame.
  static void sweepLeftovers();

  // --- State, for the screens that reach the delegate and for tests ---
  const std::shared_ptr<kit::AdSplash>& splash() const { return splash_; }
  const std::shared_ptr<kit::View>& customSplashView() const { return customSplashView_; }
  const std::shared_ptr<kit::Button>& enterBtn() const { return enterBtn_; }
  const std::shared_ptr<kit::ImageView>& logoView() const { return logoView_; }
  bool isCountdownRunning() const { return timer_ != nullptr; }
  long countdownTicks() const { return count_; }
  const std::string& autoup() const { return autoup_; }
  const std::string& updateUrl() const { return updateUrl_; }
  // The update alert on screen, if any.
  std::shared_ptr<kit::AlertView> updateAlert() const { return updateAlert_.lock(); }
  // Update checks started and not yet back on the main loop.
  int pendingUpdateChecks() const { return pendingChecks_->load(); }

 protected:
  // The device's system version (its float value chooses the notification registration).
  virtual std::string systemVersion() const;
  // The launch steps that prepare the member's state, in their own calls so their order can
  // be observed.
  virtual void writeFirstLaunchDefaults();
  virtual void restoreCookies();

 private:
  // Back on the main loop with what a check read.
  void updateCheckFinished(const UpdateManifest& manifest);
  void stopCountdown();

  // The launch: the update check, the splash's enter button, logo and countdown, the window and
  // the splash ad.
  std::string autoup_;
  std::string updateUrl_;
  std::shared_ptr<kit::Button> enterBtn_;
  std::shared_ptr<kit::ImageView> logoView_;
  std::unique_ptr<kit::Timer> timer_;
  long count_ = 0;
  std::shared_ptr<kit::Window> window_;
  std::shared_ptr<kit::AdSplash> splash_;
  std::shared_ptr<kit::View> customSplashView_;

  std::weak_ptr<kit::AlertView> updateAlert_;
  // Shared with the checking threads, which may outlive the delegate.
  std::shared_ptr<std::atomic<int>> pendingChecks_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace mirthly
