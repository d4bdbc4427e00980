/*
 * Registers the GET routes that answer with HTML built by WebPages, each passing the exchange's
 * RecordWriter. Detail and video pages take the item's type and id from the regex captures; an
 * unknown item gets the not-found page with status 404. "/my/BindWeixin" writes the WeChat open id
 * and union id onto the logged-in member, then shows the member page with a notice.
 */
#include "server/PageRoutes.h"

#include <httplib.h>

#include "server/ApiExchange.h"
#include "server/JsonFields.h"
#include "server/WebPages.h"

namespace mirthly::server {

namespace {

// The letters match the route's `[ipva]` capture; any other letter gives nullopt.
std::optional<ContentType> shareType(const std::string& letter) {
  if (letter == "i") return ContentType::Picture;
  if (letter == "p") return ContentType::Joke;
  if (letter == "v") return ContentType::Video;
  if (letter == "a") return ContentType::Article;
  return std::nullopt;
}

// The regex guarantees digits. Texts longer than 18 digits give id 0 instead of letting stoll
// throw out_of_range.
long long idFromMatch(const std::string& text) { return text.size() > 18 ? 0 : std::stoll(text); }

void notFound(ApiExchange& ex, httplib::Response& res) {
  ex.html(WebPages::notFound());
  res.status = 404;
}

}  // namespace

void PageRoutes::install(RouteTable& routes, ServerState& state) {
  routes.get("/", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    ex.html(WebPages::frontPage(ex.writer()));
  });

  routes.get("/My", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    ex.html(WebPages::myPage(ex.member(), ex.writer(), ""));
  });

  routes.get("/my/Invite", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    ex.html(WebPages::invitePage(ex.member(), ex.writer()));
  });

  routes.get("/my/BindWeixin", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    // The binding changes the member, so the mutable lookup is needed; without a login, member
    // stays null.
    Member* member = ex.member() ? state.members.findMutable(ex.memberId()) : nullptr;
    const std::string openid = ex.form("openid");
    const std::string unionid = ex.form("unionid");
    std::string notice;
    if (!member) {
      notice = "请先登录";
    } else if (openid.empty() || unionid.empty()) {
      notice = "绑定失败：微信授权信息不完整";
    } else if (const Member* owner = state.members.findByWeChat(openid, unionid);
               owner && owner->id != member->id) {
      notice = "绑定失败：这个微信已绑定其他账号";
    } else {
      member->openid = openid;
      member->unionid = unionid;
      notice = "绑定成功";
    }
    ex.html(WebPages::myPage(ex.member(), ex.writer(), notice));
  });

  routes.get("/about", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    // The version shown comes from the site manifest, or "1.0" when it has none.
    ex.html(WebPages::aboutPage(ex.writer(), fields::text(state.site.manifest, "version", "1.0")));
  });

  routes.get("/Invite", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    // When no member has that id, inviteLanding receives nullptr.
    ex.html(WebPages::inviteLanding(state.members.find(ex.integer("memberid", 0)), ex.writer()));
  });

  routes.get("/login", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    ex.html(WebPages::loginPage());
  });

  routes.get(R"(/video/play/(\d+)\.html)", [&state](const httplib::Request& req,
                                                    httplib::Response& res) {
    ApiExchange ex(req, res, state);
    const ContentItem* item = state.catalogue.find(idFromMatch(req.matches[1]), ContentType::Video);
    // notFound returns void, so the return ends the handler after the 404 page.
    if (!item) return notFound(ex, res);
    ex.html(WebPages::videoPage(*item, ex.writer()));
  });

  routes.get(R"(/([ipva])/detail/(\d+)\.html)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               ApiExchange ex(req, res, state);
               const auto type = shareType(req.matches[1]);
               // An unknown type letter skips the lookup and falls through to the not-found page.
               const ContentItem* item =
                   type ? state.catalogue.find(idFromMatch(req.matches[2]), *type) : nullptr;
               if (!item) return notFound(ex, res);
               ex.html(WebPages::sharePage(*item, ex.writer()));
             });
}

}  // namespace mirthly::server
