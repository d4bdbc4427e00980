/*
 * Registers the site-wide routes, which answer from state.site and rewrite "{{host}}" in banner
 * links and the update manifest to the address the client used.
 */
#include "server/SiteRoutes.h"

#include <httplib.h>

#include "server/ApiExchange.h"

namespace mirthly::server {

namespace {

// Expands the texts of `value` where they stand: one copy of the manifest in all, however deep.
void expandInPlace(Json& value, const RecordWriter& writer) {
  if (value.is_string()) {
    value = writer.expand(value.get<std::string>());
    return;
  }
  if (value.is_object() || value.is_array()) {
    // Numbers, booleans and null stay as they are, and only values are expanded, never object
    // keys.
    for (auto& [key, item] : value.items()) expandInPlace(item, writer);
  }
}

}  // namespace

Json SiteRoutes::expandedManifest(const Json& manifest, const RecordWriter& writer) {
  // Works on a copy, so the stored manifest keeps its tokens for visitors who reach other hosts.
  Json out = manifest;
  expandInPlace(out, writer);
  return out;
}

void SiteRoutes::install(RouteTable& routes, ServerState& state) {
  routes.post("/Info/IsShowInfo", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    ex.replyStatus("y", "", {{"IsShow", state.site.isShow}});
  });

  routes.post("/Info/ShareDomain", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    // The share pages are served here too, so by default shares point back at this server.
    ex.replyStatus(
        "y", "", {{"Domain", state.site.shareDomain.empty() ? ex.host() : state.site.shareDomain}});
  });

  routes.post("/Ad/AdSwitch", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    auto it = state.site.banners.find(ex.form("position"));
    // An unknown or missing position answers "n" with a message and no list.
    if (it == state.site.banners.end()) {
      ex.replyStatus("n", "没有这个广告位");
      return;
    }
    const BannerSlot& slot = it->second;
    const RecordWriter writer = ex.writer();
    Json list = Json::array();
    for (const BannerItem& item : slot.items) {
      // Only the link is expanded; the image address is sent as stored.
      list.push_back(
          {{"Ad_Switch", item.on}, {"Ad_Img", item.image}, {"Ad_Url", writer.expand(item.url)}});
    }
    ex.replyStatus(
        "y", "", {{"Ad", {{"Ad_Switch", slot.on}, {"Ad_Height", slot.height}}}, {"AdList", list}});
  });

  routes.get("/update/ios/versioninfo.json",
             [&state](const httplib::Request& req, httplib::Response& res) {
               ApiExchange ex(req, res, state);
               // With no manifest configured the route answers a plain-text 404 rather than JSON.
               if (state.site.manifest.is_null()) {
                 res.status = 404;
                 res.set_content("Not Found", "text/plain");
                 return;
               }
               ex.reply(expandedManifest(state.site.manifest, ex.writer()));
             });
}

}  // namespace mirthly::server
