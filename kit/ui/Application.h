#pragma once
// The application object: its delegate, its windows and key window, URL opening, the status
// bar, notification registration and the entry points through which the shell (or a test)
// delivers the system's events to the delegate.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Values.h"
#include "kit/ui/UserNotificationSettings.h"

namespace kit {

class Application;
class Window;

// Every operation is optional; a default does what the application does when no delegate asks
// otherwise.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  // The delegate's window property (views that cover the screen go there).
  virtual std::shared_ptr<Window> window() const { return nullptr; }

  virtual bool didFinishLaunchingWithOptions(Application& /*app*/, const Json& /*options*/) {
    return true;
  }
  virtual void applicationDidBecomeActive(Application& /*app*/) {}
  virtual void applicationWillResignActive(Application& /*app*/) {}
  virtual void applicationDidEnterBackground(Application& /*app*/) {}
  virtual void applicationWillEnterForeground(Application& /*app*/) {}
  virtual void applicationWillTerminate(Application& /*app*/) {}

  // A URL handed to the app. handled = false means "not implemented": the older form is asked.
  virtual bool openURL(Application& /*app*/, const std::string& /*url*/,
                       const std::string& /*sourceApplication*/, const Json& /*annotation*/) {
    return false;
  }
  virtual bool handleOpenURL(Application& /*app*/, const std::string& /*url*/) { return false; }

  virtual void didRegisterUserNotificationSettings(Application& /*app*/,
                                                   const UserNotificationSettings& /*settings*/) {}
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application& /*app*/,
                                                                const std::string& /*token*/) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(Application& /*app*/,
                                                                const std::string& /*error*/) {}
  virtual void didReceiveRemoteNotification(Application& /*app*/, const Json& /*userInfo*/) {}
  virtual void didReceiveLocalNotification(Application& /*app*/, const Json& /*notification*/) {}
  // Must call `completion` when done (an override may keep it); the default calls it at once.
  virtual void handleActionWithIdentifier(
      Application& /*app*/, const std::string& /*identifier*/, const Json& /*notification*/,
      std::function<void()> completion) {  // NOLINT(performance-unnecessary-value-param)
    if (completion) completion();
  }
  virtual void applicationDidReceiveMemoryWarning(Application& /*app*/) {}
};

enum class StatusBarAnimation { None, Fade, Slide };

class Application {
 public:
  static Application& shared();

  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  // Windows made key or visible so far and still alive.
  std::vector<std::shared_ptr<Window>> windows() const;

  // --- URLs ---
  // Records the URL and hands it to the opener the shell installed (a desktop browser for
  // http(s)); true when an opener took it or none is installed.
  bool openURL(const std::string& url);
  bool canOpenURL(const std::string& url) const;
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  void setURLOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }
  void setCanOpenURLHandler(std::function<bool(const std::string&)> handler) {
    canOpen_ = std::move(handler);
  }

  // --- Status bar ---
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimation::None);
  StatusBarAnimation lastStatusBarAnimation() const { return statusBarAnimation_; }

  // --- Notifications registration (recorded; a push stand-in may listen) ---
  void registerUserNotificationSettings(const UserNotificationSettings& settings);
  void registerForRemoteNotifications();
  const std::optional<UserNotificationSettings>& registeredSettings() const { return settings_; }
  bool isRegisteredForRemoteNotifications() const { return remoteRegistered_; }
  void setRemoteRegistrationHandler(std::function<void()> handler) {
    remoteHandler_ = std::move(handler);
  }
  long applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(long number) { badge_ = number; }

  // --- Events delivered to the delegate (by the shell, a service stand-in or a test) ---
  bool launch();  // with no launch options
  bool launch(const Json& options);
  void becomeActive();
  void resignActive();
  // openURL with a source application, then the older handleOpenURL when it was not handled.
  bool deliverOpenURL(const std::string& url, const std::string& sourceApplication = "");
  bool deliverOpenURL(const std::string& url, const std::string& sourceApplication,
                      const Json& annotation);
  void deliverDeviceToken(const std::string& token);
  void deliverRegistrationError(const std::string& error);
  void deliverRemoteNotification(const Json& userInfo);
  void deliverLocalNotification(const Json& notification);
  void deliverAction(const std::string& identifier, const Json& notification,
                     std::function<void()> completion);
  // The delegate's and every window's controllers hear didReceiveMemoryWarning.
  void simulateMemoryWarning();

  // Back to a fresh state (tests).
  void resetForTesting();

 private:
  friend class Window;
  Application() = default;
  void setKeyWindow(const std::shared_ptr<Window>& window);
  void addWindow(const std::shared_ptr<Window>& window);

  std::shared_ptr<ApplicationDelegate> delegate_;
  std::weak_ptr<Window> keyWindow_;
  std::vector<std::weak_ptr<Window>> windows_;
  std::vector<std::string> openedURLs_;
  std::function<bool(const std::string&)> opener_;
  std::function<bool(const std::string&)> canOpen_;
  bool statusBarHidden_ = false;
  StatusBarAnimation statusBarAnimation_ = StatusBarAnimation::None;
  std::optional<UserNotificationSettings> settings_;
  bool remoteRegistered_ = false;
  std::function<void()> remoteHandler_;
  long badge_ = 0;
};

}  // namespace kit
