#pragma once
// The push-notification service. There is no push server here, so the stand-in keeps what the
// app hands it and writes a log line for each step, never the device token nor the access key.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Values.h"

namespace kit {

// A notification scheduled on the device itself.
struct LocalNotification {
  std::string alertBody;
  // An object, never null; shared by the copies of the notification and never changed.
  std::shared_ptr<const Json> userInfo = makeRecord();

  // The form the application delivers: {"alertBody": text, "userInfo": object}.
  static LocalNotification fromJson(const Json& notification);
  Json toJson() const;
};

class PushService {
 public:
  static PushService& shared();

  // Also makes the application's registration for remote notifications answer, on the main
  // loop, with a generated device token, as the system would once the service runs.
  void startApp(std::uint32_t accessId, std::string_view accessKey);
  bool isStarted() const { return started_; }
  std::uint32_t accessId() const { return accessId_; }

  // The launch options the application started with (a remote notification that launched it).
  void handleLaunching(const Json& launchOptions);

  // A token as the system hands one to the app after it registered for remote notifications:
  // 32 random bytes in lower-case hex.
  static std::string generateDeviceToken();
  // Registers the device; `success` or `failure` runs on the main loop. Returns the token text
  // the service uses (the token without blanks or angle brackets); "" when the token is empty.
  std::string registerDevice(std::string_view deviceToken, std::function<void()> success,
                             std::function<void()> failure);
  bool isDeviceRegistered() const { return !deviceToken_.empty(); }

  // A remote notification's payload while the app runs.
  void handleReceiveNotification(const Json& userInfo);
  // A local notification that fired while the app is in the foreground; the service handles it
  // when its user info holds `userInfoKey` = `userInfoValue` ("clockID" = "myid").
  void localNotificationAtFrontEnd(const LocalNotification& notification,
                                   std::string_view userInfoKey, std::string_view userInfoValue);

  void scheduleLocalNotification(const LocalNotification& notification);
  // Removes the scheduled local notifications whose `userInfoKey` equals `userInfoValue`.
  void deleteLocalNotification(std::string_view userInfoKey, std::string_view userInfoValue);
  // Removes the scheduled local notifications equal to `notification` (body and user info).
  void deleteLocalNotification(const LocalNotification& notification);
  const std::vector<LocalNotification>& scheduledLocalNotifications() const { return local_; }

  // Remote payloads and matched local notifications handled so far, oldest first.
  const std::vector<Json>& handledNotifications() const { return handled_; }

  void resetForTesting();

 private:
  PushService() = default;
  bool started_ = false;
  std::uint32_t accessId_ = 0;
  std::string deviceToken_;
  std::vector<LocalNotification> local_;
  std::vector<Json> handled_;
};

}  // namespace kit
