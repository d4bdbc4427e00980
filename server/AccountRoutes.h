#pragma once
// The account endpoints: WeChat and phone sign-in, SMS codes, registration, password reset,
// member figures, the new-member red packet and the terminal check.

#include "server/RouteTable.h"

#include "server/ServerState.h"

namespace mirthly::server {

class AccountRoutes {
 public:
  static void install(RouteTable& routes, ServerState& state);
};

}  // namespace mirthly::server
