/*
 * Implements the process-wide application object. A single instance is returned to its fresh state
 * through SharedState rather than replaced. Windows are held weakly, so a window that is released
 * drops out of the list without being unregistered. Each event entry point forwards to the
 * delegate when one is set and otherwise does the default. URL opening and notification
 * registration are recorded in fields a test can read, then passed on to any handler that was
 * installed.
 */
#include "kit/ui/Application.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/foundation/SharedState.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

Application& Application::shared() {
  static Application app;
  // The function-local static makes this registration run once, on the first call, so a shared
  // reset clears the same object every later caller holds.
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("Application", [] { app.resetForTesting(); });
  return app;
}

// Expired entries are skipped here but stay in windows_ until the next addWindow prunes them.
std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> list;
  for (const auto& w : windows_) {
    if (auto s = w.lock()) list.push_back(s);
  }
  return list;
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
  // keyWindow_ is weak, so being key does not keep a window alive; the key window is also put in
  // the windows list.
  keyWindow_ = window;
  addWindow(window);
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
  // Dead entries are pruned first, so the list does not grow with released windows and the
  // duplicate check compares only live ones.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [](const std::weak_ptr<Window>& w) { return w.expired(); }),
                 windows_.end());
  for (const auto& w : windows_) {
    // Adding a window already in the list is a no-op, which keeps each window listed once.
    if (w.lock() == window) return;
  }
  windows_.push_back(window);
}

bool Application::openURL(const std::string& url) {
  // The URL is recorded even when the opener then refuses it.
  openedURLs_.push_back(url);
  // With no opener the URL counts as opened (true) although it was only recorded.
  return opener_ ? opener_(url) : true;
}

bool Application::canOpenURL(const std::string& url) const {
  // Without a handler, no URL can be opened.
  return canOpen_ ? canOpen_(url) : false;
}

void Application::setStatusBarHidden(bool hidden, StatusBarAnimation animation) {
  statusBarHidden_ = hidden;
  statusBarAnimation_ = animation;
}

void Application::registerUserNotificationSettings(const UserNotificationSettings& settings) {
  settings_ = settings;
  if (delegate_) delegate_->didRegisterUserNotificationSettings(*this, settings);
}

void Application::registerForRemoteNotifications() {
  remoteRegistered_ = true;
  if (remoteHandler_) remoteHandler_();
}

bool Application::launch() { return launch(Json::object()); }

bool Application::launch(const Json& options) {
  return delegate_ ? delegate_->didFinishLaunchingWithOptions(*this, options) : true;
}

void Application::becomeActive() {
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
}

void Application::resignActive() {
  if (delegate_) delegate_->applicationWillResignActive(*this);
}

bool Application::deliverOpenURL(const std::string& url, const std::string& sourceApplication) {
  return deliverOpenURL(url, sourceApplication, nullptr);
}

bool Application::deliverOpenURL(const std::string& url, const std::string& sourceApplication,
                                 const Json& annotation) {
  if (!delegate_) return false;
  // handleOpenURL is asked only when openURL returns false; with no delegate the URL is reported
  // unhandled.
  if (delegate_->openURL(*this, url, sourceApplication, annotation)) return true;
  return delegate_->handleOpenURL(*this, url);
}

void Application::deliverDeviceToken(const std::string& token) {
  if (delegate_) delegate_->didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void Application::deliverRegistrationError(const std::string& error) {
  if (delegate_) delegate_->didFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void Application::deliverRemoteNotification(const Json& userInfo) {
  if (delegate_) delegate_->didReceiveRemoteNotification(*this, userInfo);
}

void Application::deliverLocalNotification(const Json& notification) {
  if (delegate_) delegate_->didReceiveLocalNotification(*this, notification);
}

void Application::deliverAction(const std::string& identifier, const Json& notification,
                                std::function<void()> completion) {
  if (delegate_) {
    delegate_->handleActionWithIdentifier(*this, identifier, notification, std::move(completion));
  } else if (completion) {
    completion();
  }
}

void Application::simulateMemoryWarning() {
  if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
  // Only live windows are visited, and a window without a root controller is skipped.
  for (const auto& w : windows()) {
    if (auto root = w->rootViewController()) root->sendMemoryWarning();
  }
}

// Windows are only forgotten, not destroyed, since the list and key window hold weak references.
void Application::resetForTesting() {
  delegate_.reset();
  keyWindow_.reset();
  windows_.clear();
  openedURLs_.clear();
  opener_ = nullptr;
  canOpen_ = nullptr;
  statusBarHidden_ = false;
  statusBarAnimation_ = StatusBarAnimation::None;
  settings_.reset();
  remoteRegistered_ = false;
  remoteHandler_ = nullptr;
  badge_ = 0;
}

}  // namespace kit
