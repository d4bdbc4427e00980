#include "server/MediaRoutes.h"

#include <httplib.h>

namespace mirthly::server {

void MediaRoutes::install(RouteTable& routes, ServerState& state) {
  auto serve = [&state](const httplib::Request& req, httplib::Response& res) {
    auto image = state.images.get(req.path);
    if (!image) {
      res.status = 404;
      res.set_content("Not Found", "text/plain");
      return;
    }
    res.set_content(*image->bytes, image->contentType);
  };
  routes.get(R"(/upload/.+)", serve);
  routes.get(R"(/images/.+)", serve);
}

}  // namespace mirthly::server
