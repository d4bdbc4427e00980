#include "app/AppDelegate.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/DetailScreenOpener.h"
#include "app/PostScreenOpener.h"
#include "app/ScreenOpeners.h"
#include "app/ViewController.h"
#include "common/ApiReply.h"
#include "common/AppConfiguration.h"
#include "common/CookiesUtils.h"
#include "common/MemberSession.h"
#include "common/MirthlyRequest.h"
#include "common/ShareDomain.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/Dispatch.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Strings.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Weakly.h"
#include "kit/media/NamedImages.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/net/SyncFetch.h"
#include "kit/net/URLComponents.h"
#include "kit/services/Analytics.h"
#include "kit/services/Configuration.h"
#include "kit/services/PushService.h"
#include "kit/services/ShareService.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/UserNotificationSettings.h"

namespace mirthly {

namespace {

constexpr const char* kShowTipsKey = "showTips";
// The one notification-alert type set the app asks for: badge, sound and alert.
constexpr unsigned kNotificationTypes = kit::UserNotificationTypeBadge |
                                        kit::UserNotificationTypeSound |
                                        kit::UserNotificationTypeAlert;

float versionNumber(const std::string& text) {
  const kit::Json value = text;
  return kit::floatValue(&value);
}

}  // namespace

AppDelegate::~AppDelegate() = default;

// --- Launch ---

bool AppDelegate::didFinishLaunchingWithOptions(kit::Application& /*app*/,
                                                const kit::Json& options) {
  // Before the first request: every answer is taken up to its configured length only.
  kit::Configuration::shared().applyBodyLimits();
  ScreenOpeners::registerAll();
  registerDetailScreenOpener();
  registerPostScreenOpener();
  // The window first: showing it loads the root screen, whose "updateUI" observer must be in
  // place before anything below can end the splash.
  window_ = kit::Window::create(kit::Screen::main().bounds());
  auto root = std::make_shared<ViewController>();
  auto navigation = kit::NavigationController::create(root);
  window_->setRootViewController(navigation);
  window_->makeKeyAndVisible();
  window_->afterFirstFrame(&AppDelegate::sweepLeftovers);

  isShowTipsView();
  getShareDomain();
  initAdSplash();
  writeFirstLaunchDefaults();
  restoreCookies();

  const kit::Configuration& config = kit::Configuration::shared();
  kit::Analytics::shared().startWithAppKey(config.analyticsAppKey(), 1, config.analyticsChannel());

  kit::PushService::shared().startApp(config.pushAccessId(), config.pushAccessKey());
  kit::PushService::shared().handleLaunching(options);

  if (versionNumber(systemVersion()) < 8.0f) {
    registerPush();
  } else {
    registerPushForIOS8();
  }

  initSocialSharePlatForm();
  return true;
}

void AppDelegate::sweepLeftovers() {
  // A run that died in the middle of saving settings, a list, a page or a picture left its
  // temporary copy beside the file. Nothing reads those copies, but one may still hold what the
  // member removed since (a session cookie after sign-out). A home can hold very many, so they go
  // after the first frame, off the main thread; the writes of this run keep theirs.
  const std::filesystem::path home = kit::paths::home();
  const std::filesystem::path album = kit::PhotoAlbum::shared().folder();
  kit::dispatch::global().async([home, album] {
    const size_t removed = kit::files::removeLeftoverTemporaryFiles(home);
    const size_t pictures = kit::PhotoAlbum::shared().removeLeftovers(album);
    if (removed + pictures > 0) {
      kit::log::info("start: removed " + std::to_string(removed) + " unfinished file(s) and " +
                     std::to_string(pictures) + " unfinished picture(s)");
    }
  });
}

void AppDelegate::writeFirstLaunchDefaults() { MemberSession::writeFirstLaunchDefaultsIfNeeded(); }

void AppDelegate::restoreCookies() { CookiesUtils::sharedCookiesUtils().setCookies(); }

std::string AppDelegate::systemVersion() const {
  // The desktop platform offers the notification settings with categories, as systems from
  // version 8 on do.
  return kDesktopSystemVersion;
}

// The two start-up requests only store settings, so they run to their end even if the delegate
// goes first.
void AppDelegate::isShowTipsView() {
  MirthlyRequest("/Info/IsShowInfo")
      .send([](const ApiReply& reply) {
        kit::UserDefaults& defaults = kit::UserDefaults::standard();
        defaults.setBool(kShowTipsKey, kit::boolValue(reply.value("IsShow")));
        defaults.synchronize();
      })
      .detach();
}

void AppDelegate::getShareDomain() {
  // Stores the domain only from a good answer ("Status" "y", a non-empty "Domain").
  ShareDomain::fetch().detach();
}

// --- Splash ---

void AppDelegate::initAdSplash() {
  const kit::Rect screen = kit::Screen::main().bounds();
  const double w = screen.size.width;
  const double h = screen.size.height;

  splash_ = kit::AdSplash::create(weak_from_this(), kit::Configuration::shared().adSplashUnit(),
                                  /*canSplashClick=*/true);

  customSplashView_ = kit::View::create(window_->frame());
  customSplashView_->setUserInteractionEnabled(true);
  customSplashView_->setBackgroundColor(kit::Color::white());
  window_->addSubview(customSplashView_);

  auto container = kit::View::create({0, 0, w, h - 90});
  container->setTag(kSplashAdTag);
  customSplashView_->addSubview(container);

  logoView_ = std::make_shared<kit::ImageView>(kit::imageNamed("img_splash_logo"));
  logoView_->setContentMode(kit::ContentMode::ScaleAspectFit);
  logoView_->setFrame({(w - 200) / 2, h - 75, 200, 60});
  customSplashView_->addSubview(logoView_);

  splash_->loadAndDisplayUsingContainerView(container);

  enterBtn_ = kit::Button::create(kit::ButtonType::Custom, {w - 80, h - 75, 64, 25});
  enterBtn_->setBackgroundImage(kit::imageNamed("enter"), kit::ControlStateNormal);
  enterBtn_->addTarget(kit::weakly(this, [](AppDelegate& self, kit::Control&) { self.enter(); }),
                       kit::ControlEventTouchUpInside);
}

std::string AppDelegate::publisherId() { return kit::Configuration::shared().adPublisherId(); }

void AppDelegate::splashDidShow(kit::AdSplash& /*splash*/) {
  if (!customSplashView_ || timer_) return;
  kit::Application::shared().setStatusBarHidden(true, kit::StatusBarAnimation::Fade);
  timer_ = kit::Timer::scheduledTimer(kCountdownInterval, /*repeats=*/true,
                                      kit::weakly(this, [](AppDelegate& self) { self.count(); }));
}

void AppDelegate::count() {
  if (!customSplashView_) {
    stopCountdown();
    return;
  }
  ++count_;
  if (count_ == kTicksBeforeEnter) {
    stopCountdown();
    customSplashView_->addSubview(enterBtn_);
  }
}

void AppDelegate::stopCountdown() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

// The splash ends three ways. Each stops the countdown (a tick after the end would add the
// button to a cover that is gone), shows the status bar and posts "updateUI" once.

void AppDelegate::enter() {
  if (!customSplashView_) return;
  stopCountdown();
  kit::Application::shared().setStatusBarHidden(false, kit::StatusBarAnimation::None);
  kit::NotificationCenter::defaultCenter().post(ViewController::kUpdateUINotification);
  if (enterBtn_) enterBtn_->removeFromSuperview();
  // The ad still runs its course; its dismissal must not end the splash a second time.
  if (splash_) splash_->setDelegate({});
  customSplashView_->removeFromSuperview();
  customSplashView_.reset();
  enterBtn_.reset();
}

void AppDelegate::splashDidFail(kit::AdSplash& /*splash*/, const std::string& /*reason*/) {
  if (!customSplashView_) return;
  stopCountdown();
  kit::Application::shared().setStatusBarHidden(false, kit::StatusBarAnimation::None);
  kit::NotificationCenter::defaultCenter().post(ViewController::kUpdateUINotification);
  if (enterBtn_) enterBtn_->removeFromSuperview();
  enterBtn_.reset();
  customSplashView_->removeFromSuperview();
  customSplashView_.reset();
}

void AppDelegate::splashDidDismiss(kit::AdSplash& /*splash*/) {
  if (!customSplashView_) return;
  stopCountdown();
  kit::Application::shared().setStatusBarHidden(false, kit::StatusBarAnimation::None);
  if (enterBtn_) enterBtn_->removeFromSuperview();
  enterBtn_.reset();
  customSplashView_->removeFromSuperview();
  customSplashView_.reset();
  kit::NotificationCenter::defaultCenter().post(ViewController::kUpdateUINotification);
}

// --- Notifications ---

void AppDelegate::registerPush() {
  // Older systems take the alert types alone, without categories.
  kit::UserNotificationSettings settings;
  settings.types = kNotificationTypes;
  kit::Application& app = kit::Application::shared();
  app.registerUserNotificationSettings(settings);
  app.registerForRemoteNotifications();
}

void AppDelegate::registerPushForIOS8() {
  kit::UserNotificationAction action;
  action.identifier = kAcceptIdentifier;
  action.title = "Accept";
  action.activationMode = kit::UserNotificationActivationMode::Foreground;
  action.destructive = false;
  action.authenticationRequired = false;

  kit::UserNotificationCategory category;
  category.identifier = kInviteCategory;
  category.setActions({action}, kit::UserNotificationActionContext::Default);
  category.setActions({action}, kit::UserNotificationActionContext::Minimal);

  kit::UserNotificationSettings settings;
  settings.types = kNotificationTypes;
  settings.categories = {category};
  kit::Application& app = kit::Application::shared();
  app.registerUserNotificationSettings(settings);
  app.registerForRemoteNotifications();
}

void AppDelegate::didReceiveRemoteNotification(kit::Application& /*app*/,
                                               const kit::Json& userInfo) {
  kit::PushService::shared().handleReceiveNotification(userInfo);
}

void AppDelegate::didReceiveLocalNotification(kit::Application& /*app*/,
                                              const kit::Json& notification) {
  kit::PushService& push = kit::PushService::shared();
  const kit::LocalNotification arrived = kit::LocalNotification::fromJson(notification);
  push.localNotificationAtFrontEnd(arrived, "clockID", "myid");
  // Only the notification that arrived: other alarms with the same "clockID" stay scheduled.
  push.deleteLocalNotification(arrived);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(kit::Application& /*app*/,
                                                                   const std::string& token) {
  // The token identifies the device: the outcome is logged, the token text never is.
  kit::PushService::shared().registerDevice(
      token, [] { kit::log::info("Push registration succeeded."); },
      [] { kit::log::warning("Push registration failed."); });
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(kit::Application& /*app*/,
                                                                   const std::string& error) {
  kit::log::error("Error: " + error);
}

void AppDelegate::handleActionWithIdentifier(kit::Application& /*app*/,
                                             const std::string& identifier,
                                             const kit::Json& /*notification*/,
                                             std::function<void()> completion) {
  if (identifier == kAcceptIdentifier) kit::log::info("ACCEPT_IDENTIFIER is clicked");
  if (completion) completion();
}

// --- Sharing ---

void AppDelegate::initSocialSharePlatForm() {
  const kit::Configuration& config = kit::Configuration::shared();
  kit::ShareService& share = kit::ShareService::shared();
  share.registerApp(config.shareAppKey());
  share.connectQZone(config.qqAppId(), config.qqAppKey());
  share.connectQQ(config.qqAppId());
  share.connectWeChat(config.wechatAppId(), config.wechatAppSecret());
  share.connectSinaWeibo(config.weiboAppKey(), config.weiboAppSecret(), config.weiboRedirectUrl());
}

bool AppDelegate::handleOpenURL(kit::Application& /*app*/, const std::string& url) {
  return kit::ShareService::shared().handleOpenURL(url);
}

bool AppDelegate::openURL(kit::Application& /*app*/, const std::string& url,
                          const std::string& sourceApplication, const kit::Json& annotation) {
  return kit::ShareService::shared().handleOpenURL(url, sourceApplication, annotation);
}

// --- Update check ---

void AppDelegate::applicationDidBecomeActive(kit::Application& /*app*/) { checkUpdate(); }

void AppDelegate::checkUpdate() {
  const std::string address = AppConfiguration::updateHost() + kUpdateManifestPath;
  std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
  std::shared_ptr<std::atomic<int>> pending = pendingChecks_;
  ++*pending;
  kit::dispatch::detachNewThread([address, weakSelf, pending] {
    std::optional<UpdateManifest> manifest;
    if (auto body = kit::SyncFetch::dataWithContentsOfURL(address)) {
      manifest = UpdateManifest::parse(*body);
    }
    // Everything read travels to the main loop by value; nothing here touches the delegate.
    kit::dispatch::main().async([weakSelf, pending, manifest] {
      --*pending;
      if (!manifest) return;
      if (auto self = weakSelf.lock()) self->updateCheckFinished(*manifest);
    });
  });
}

void AppDelegate::updateCheckFinished(const UpdateManifest& manifest) {
  // While an alert is up, its button keeps the address it was shown for, and a second check
  // does not stack another alert over it.
  if (updateAlert_.lock()) return;
  autoup_ = manifest.autoup;
  updateUrl_ = manifest.downurl;

  const float published = versionNumber(manifest.version);
  const float installed =
      versionNumber(kit::Bundle::main().infoValue("CFBundleShortVersionString"));
  if (!(published > installed)) return;

  auto alert = kit::AlertView::create(manifest.title, manifest.text, weak_from_this(),
                                      /*cancelButtonTitle=*/std::nullopt, {kUpdateButtonTitle});
  updateAlert_ = alert;
  alert->show();
}

void AppDelegate::clickedButtonAtIndex(kit::AlertView& /*alertView*/, long buttonIndex) {
  if (buttonIndex == 0) callUpdate();
}

void AppDelegate::callUpdate() {
  // The manifest comes over plain HTTP: only a web address is opened, never another scheme
  // (an app's URL scheme, a file) that whoever answers for the update host might name.
  if (!kit::URLComponents::isWebAddress(updateUrl_)) {
    kit::log::warning("The update address is not a web address; nothing was opened.");
    return;
  }
  kit::Application::shared().openURL(updateUrl_);
}

}  // namespace mirthly
