#pragma once
// The item endpoints: likes and dislikes ("/Info/Like", "/Info/Bad"), share counts
// ("/Info/UpdateShareCount"), the four detail requests, comments ("/Info/GetCommentList",
// "/Info/Comment", "/Info/CommentUp") and reports ("/Info/Report").

#include "server/RouteTable.h"

#include "server/ServerState.h"

namespace mirthly::server {

class ItemRoutes {
 public:
  static void install(RouteTable& routes, ServerState& state);
};

}  // namespace mirthly::server
