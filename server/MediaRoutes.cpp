#include "server/MediaRoutes.h"

#include <httplib.h>

#include "server/UploadDownload.h"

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
  // A video item's clip; byte ranges are answered as asked (a player seeks with them).
  routes.get(R"(/video/clip/(\d+)\.webm)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               long long id = 0;
               try {
                 id = std::stoll(req.matches[1].str());
               } catch (...) {
                 id = 0;
               }
               std::shared_ptr<const std::string> clip;
               {
                 auto lock = state.lock();
                 if (state.catalogue.find(id, ContentType::Video) == nullptr) id = 0;
               }
               if (id != 0) clip = state.clips.clip(id);
               if (!clip) {
                 res.status = 404;
                 res.set_content("Not Found", "text/plain");
                 return;
               }
               res.set_content(*clip, ClipHost::kContentType);
             });
  // Members' uploads are sent from their file a piece at a time, never copied whole into
  // memory; the sample content's pictures under the same folder are drawn.
  routes.get(R"(/upload/.+)", [&state, serve](const httplib::Request& req, httplib::Response& res) {
    if (const auto upload = state.images.upload(req.path)) {
      UploadDownload::answer(res, state.images.uploadStore(), *upload);
    } else {
      serve(req, res);
    }
  });
  routes.get(R"(/images/.+)", serve);
}

}  // namespace mirthly::server
