/*
 * Stands in for a push service by recording what the app hands it instead of talking to a server.
 * startApp marks it started and hooks the application's remote registration, so a registration
 * posts a freshly generated token back on the main loop. registerDevice only succeeds once
 * started. handled_ collects remote payloads and matching foreground local notifications, while
 * local_ holds scheduled ones. shared() hooks a reset into SharedState that detaches the handler
 * and clears all state.
 */
#include "kit/services/PushService.h"

#include <random>

#include <nlohmann/json.hpp>

#include "kit/foundation/Dispatch.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/SharedState.h"
#include "kit/ui/Application.h"

namespace kit {

namespace {

// True only for a JSON string equal to value; a number 5 does not match "5".
bool userInfoMatches(const Json& userInfo, std::string_view key, std::string_view value) {
  const Json* v = lookup(userInfo, key);
  return v && v->is_string() && v->get<std::string>() == value;
}

}  // namespace

PushService& PushService::shared() {
  static PushService instance;
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("PushService", [] { instance.resetForTesting(); });
  return instance;
}

// Missing or mistyped fields keep their defaults: an empty body and a fresh empty record.
LocalNotification LocalNotification::fromJson(const Json& notification) {
  LocalNotification n;
  if (const Json* body = lookup(notification, "alertBody"); body && body->is_string()) {
    n.alertBody = body->get<std::string>();
  }
  if (const Json* info = lookup(notification, "userInfo"); info && info->is_object()) {
    n.userInfo = makeRecord(*info);
  }
  return n;
}

Json LocalNotification::toJson() const {
  // Dereferences userInfo, which the struct keeps non-null.
  return Json{{"alertBody", alertBody}, {"userInfo", *userInfo}};
}

// The access key is neither stored nor logged. The handler posts the token asynchronously, so it
// arrives on a later turn of the main loop.
void PushService::startApp(std::uint32_t accessId, std::string_view) {
  started_ = true;
  accessId_ = accessId;
  Application::shared().setRemoteRegistrationHandler([] {
    dispatch::main().async(
        [] { Application::shared().deliverDeviceToken(PushService::generateDeviceToken()); });
  });
  log::info("push: started with access id " + std::to_string(accessId));
}

void PushService::handleLaunching(const Json& launchOptions) {
  if (const Json* remote = lookup(launchOptions, "remoteNotification")) {
    handled_.push_back(*remote);
    log::info("push: launched from a remote notification");
  } else {
    log::info("push: launch handled");
  }
}

// 32 bytes, each written as two hex digits, give 64 characters; a byte 0xa7 becomes "a7". Only the
// low 8 bits of each random_device draw are used.
std::string PushService::generateDeviceToken() {
  static const char* hex = "0123456789abcdef";
  std::random_device rd;
  std::string token;
  for (int i = 0; i < 32; ++i) {
    const unsigned byte = rd() & 0xFF;
    token += hex[byte >> 4];
    token += hex[byte & 0xF];
  }
  return token;
}

std::string PushService::registerDevice(std::string_view deviceToken, std::function<void()> success,
                                        std::function<void()> failure) {
  // The system's description of a token reads "<0a1b2c3d 4e5f...>": keep only the hex digits.
  std::string token;
  // Drops only blanks and angle brackets: "<0a1b 2c3d>" gives "0a1b2c3d".
  for (char c : deviceToken) {
    if (c != ' ' && c != '<' && c != '>') token += c;
  }
  // Fails before startApp, or when nothing is left, as with "<>". On failure the earlier token is
  // kept.
  const bool ok = started_ && !token.empty();
  if (ok) deviceToken_ = token;
  log::info(ok ? "push: device registered" : "push: device registration failed");
  auto done = ok ? std::move(success) : std::move(failure);
  // Posted, so neither callback runs inside registerDevice itself.
  if (done) dispatch::main().async(std::move(done));
  return ok ? token : std::string();
}

void PushService::handleReceiveNotification(const Json& userInfo) {
  handled_.push_back(userInfo);
  log::info("push: remote notification handled");
}

void PushService::localNotificationAtFrontEnd(const LocalNotification& notification,
                                              std::string_view userInfoKey,
                                              std::string_view userInfoValue) {
  // Notifications without the matching pair are ignored and not recorded.
  if (!userInfoMatches(*notification.userInfo, userInfoKey, userInfoValue)) return;
  handled_.push_back(*notification.userInfo);
  log::info("push: local notification handled in the foreground");
}

void PushService::scheduleLocalNotification(const LocalNotification& notification) {
  local_.push_back(notification);
}

void PushService::deleteLocalNotification(std::string_view userInfoKey,
                                          std::string_view userInfoValue) {
  // Removes every match, not just the first.
  std::erase_if(local_, [&](const LocalNotification& n) {
    return userInfoMatches(*n.userInfo, userInfoKey, userInfoValue);
  });
}

void PushService::deleteLocalNotification(const LocalNotification& notification) {
  std::erase_if(local_, [&](const LocalNotification& n) {
    // Compares the user-info contents, not the shared pointers.
    return n.alertBody == notification.alertBody && *n.userInfo == *notification.userInfo;
  });
}

void PushService::resetForTesting() {
  // Clears the handler only when startApp installed one. Assigning a fresh instance then resets
  // every field.
  if (started_) Application::shared().setRemoteRegistrationHandler({});
  *this = PushService();
}

}  // namespace kit
