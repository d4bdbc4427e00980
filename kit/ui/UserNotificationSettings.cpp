/*
 * Finds a category's actions for one context, returning a shared empty list when none were set.
 */
#include "kit/ui/UserNotificationSettings.h"

namespace kit {

const std::vector<UserNotificationAction>& UserNotificationCategory::actionsForContext(
    UserNotificationActionContext context) const {
  static const std::vector<UserNotificationAction> none;
  auto it = actions_.find(context);
  return it == actions_.end() ? none : it->second;
}

}  // namespace kit
