#pragma once
// The hosted web pages: "/My", "/my/Invite", "/about" (API host), "/", "/Invite?memberid=" and
// "/login" (web host), video pages, share pages on the share domain, and "/my/BindWeixin",
// where the pages' SetOpenID function carries a WeChat binding.

#include "server/RouteTable.h"

#include "server/ServerState.h"

namespace mirthly::server {

class PageRoutes {
 public:
  static void install(RouteTable& routes, ServerState& state);
};

}  // namespace mirthly::server
