#pragma once
// The list endpoints: "/home" (mixed, "notinids" or "?pid=N"), "/image", "/paragraph",
// "/video", "/article" ("?pid=N"), "/Tag" ("tagid", "pid", "psize", "notinids") and the update
// count "/Info/GetUpdateCount".

#include "server/RouteTable.h"

#include "server/Catalogue.h"
#include "server/ServerState.h"

namespace mirthly::server {

class ListRoutes {
 public:
  static void install(RouteTable& routes, ServerState& state);
  // The (id, type) pairs of a "notinids" text such as "5:1,7:3"; malformed pieces are skipped.
  static HeldItems parseNotInIds(const std::string& text);
  // A "yyyy-MM-dd HH:mm:ss" local time; nullopt when the text is not one.
  static std::optional<double> parseLocalTime(const std::string& text);
};

}  // namespace mirthly::server
