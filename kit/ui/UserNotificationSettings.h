/*
 * Plain data describing what an app registers for notifications. Actions carry an activation mode
 * and two flags. A category holds one action list per context in a map. Settings combine
 * alert-type bits with a list of categories.
 */
#pragma once
// The notification-settings objects an app registers: actions grouped in categories, and the
// alert types it wants.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {

enum class UserNotificationActivationMode { Foreground, Background };
enum class UserNotificationActionContext { Default, Minimal };

// These are bit flags combined with |. For example, Badge | Alert is 5.
enum UserNotificationType : unsigned {
  UserNotificationTypeNone = 0,
  UserNotificationTypeBadge = 1 << 0,
  UserNotificationTypeSound = 1 << 1,
  UserNotificationTypeAlert = 1 << 2,
};

struct UserNotificationAction {
  std::string identifier;
  std::string title;
  UserNotificationActivationMode activationMode = UserNotificationActivationMode::Background;
  bool destructive = false;
  bool authenticationRequired = false;
};

class UserNotificationCategory {
 public:
  std::string identifier;
  void setActions(std::vector<UserNotificationAction> actions,
                  UserNotificationActionContext context) {
    // Setting a context again replaces its whole list.
    actions_[context] = std::move(actions);
  }
  const std::vector<UserNotificationAction>& actionsForContext(
      UserNotificationActionContext context) const;

 private:
  std::map<UserNotificationActionContext, std::vector<UserNotificationAction>> actions_;
};

struct UserNotificationSettings {
  // Holds any mix of the UserNotificationType bits.
  unsigned types = UserNotificationTypeNone;
  std::vector<UserNotificationCategory> categories;
};

}  // namespace kit
