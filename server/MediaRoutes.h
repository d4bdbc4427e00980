#pragma once
// The image host: every picture path the records name ("/upload/...", "/images/..."), and the
// video items' clips ("/video/clip/ID.webm").

#include "server/RouteTable.h"

#include "server/ServerState.h"

namespace mirthly::server {

class MediaRoutes {
 public:
  static void install(RouteTable& routes, ServerState& state);
};

}  // namespace mirthly::server
