#pragma once
// Posting: "/Upload" (multipart, one picture in the part "file"; answers "imgPath") and
// "/Pub/PubInfo" (multipart "content" and "img"): a post with a picture joins the picture
// channel, one without joins the jokes, both at the head.

#include "server/RouteTable.h"

#include "server/ServerState.h"

namespace mirthly::server {

class PostRoutes {
 public:
  static void install(RouteTable& routes, ServerState& state);
};

}  // namespace mirthly::server
