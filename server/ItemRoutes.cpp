/*
 * Registers the item endpoints on a RouteTable. Each handler wraps the request in an ApiExchange,
 * looks the item up in state.catalogue and answers through replyStatus with "y" or "n" and a
 * message. Like, dislike and share-count routes share one installer that calls a Catalogue member
 * through a member pointer; the four detail routes share another that fixes the content type and
 * the reply's key. Comment routes read and write state.comments, and a new comment also marks its
 * item as commented for the actor. Client type numbers 1 to 4 become a ContentType by a plain
 * cast.
 */
#include "server/ItemRoutes.h"

#include <httplib.h>

#include "server/ApiExchange.h"

namespace mirthly::server {

namespace {

// The item named by "id" and "type" (or "infoid" and "infotype"), or nullptr.
const ContentItem* requestedItem(const ApiExchange& ex, const char* idField,
                                 const char* typeField) {
  // A missing field reads as 0 and is refused with the rest; a type of 5 or more returns nullptr
  // before the cast, so no out-of-range ContentType reaches find.
  const long long type = ex.integer(typeField, 0);
  if (type < 1 || type > 4) return nullptr;
  return ex.state.catalogue.find(ex.integer(idField, 0), static_cast<ContentType>(type));
}

using Change = void (Catalogue::*)(const std::string&, long long);

// The lambda holds `state` by reference, so the ServerState must outlive the route table. `change`
// is called as (actorForChange(), item id).
void installChange(RouteTable& routes, ServerState& state, const char* path, Change change) {
  routes.post(path, [&state, change](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    const ContentItem* item = requestedItem(ex, "id", "type");
    // An unknown id or type gets the same "n" answer, and the catalogue is left untouched.
    if (!item) {
      ex.replyStatus("n", "内容不存在");
      return;
    }
    (state.catalogue.*change)(ex.actorForChange(), item->id);
    ex.replyStatus("y", "");
  });
}

// The route's own `type` is used, so the client's "type" field is never read here; `key` names the
// object inside "Detail".
void installDetail(RouteTable& routes, ServerState& state, const char* path, ContentType type,
                   const char* key) {
  routes.post(path, [&state, type, key](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    const ContentItem* item = state.catalogue.find(ex.integer("id", 0), type);
    if (!item) {
      ex.replyStatus("n", "内容不存在");
      return;
    }
    // Only articles count a view when their detail is requested.
    if (type == ContentType::Article) state.catalogue.countView(item->id);
    const RecordWriter writer = ex.writer();
    Json comments = Json::array();
    // The detail carries the first page of comments, so the client does not need a separate
    // GetCommentList call for page 1.
    for (const Comment* c : state.comments.page(item->id, 1))
      comments.push_back(writer.comment(*c));
    ex.replyStatus("y", "",
                   {{"Detail", {{key, writer.typed(*item, true)}, {"NewCommentList", comments}}}});
  });
}

// /Info/GetCommentList
void commentPage(ApiExchange& ex, ServerState& state) {
  const ContentItem* item = requestedItem(ex, "id", "type");
  if (!item) {
    ex.replyStatus("n", "内容不存在", {{"List", Json::array()}});
    return;
  }
  const RecordWriter writer = ex.writer();
  Json list = Json::array();
  // A missing "pid" reads as 1, the first page.
  for (const Comment* c : state.comments.page(item->id, ex.integer("pid", 1))) {
    list.push_back(writer.comment(*c));
  }
  ex.replyStatus("y", "", {{"List", list}});
}

// /Info/Comment
void addComment(ApiExchange& ex, ServerState& state) {
  // Login is checked before the item, so an anonymous request gets "请先登录" even for an item that
  // does not exist.
  if (!ex.member()) {
    ex.replyStatus("n", "请先登录");
    return;
  }
  const ContentItem* item = requestedItem(ex, "infoid", "infotype");
  if (!item) {
    ex.replyStatus("n", "内容不存在");
    return;
  }
  const std::string text = ex.form("comment");
  // Only space, tab, CR and LF count as blank; an empty or all-blank comment is refused.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    ex.replyStatus("n", "评论内容不能为空");
    return;
  }
  Comment comment;
  comment.itemId = item->id;
  comment.authorId = ex.memberId();
  comment.text = text;
  comment.time = ServerState::now();
  // A "commid" of 0 makes a top-level comment. Any other value must name an existing comment on
  // this same item, so a reply can never point across items.
  const long long replyTo = ex.integer("commid", 0);
  if (replyTo != 0) {
    const Comment* target = state.comments.find(replyTo);
    if (!target || target->itemId != item->id) {
      ex.replyStatus("n", "回复的评论不存在");
      return;
    }
    comment.replyTo = replyTo;
  }
  // The write comes after every check, so a refused request stores nothing.
  state.comments.write(std::move(comment));
  state.catalogue.markCommented(ex.actor(), item->id);
  ex.replyStatus("y", "评论成功");
}

// /Info/CommentUp
void likeComment(ApiExchange& ex, ServerState& state) {
  // No login check: the comment's existence is all that is required before the toggle.
  const long long id = ex.integer("id", 0);
  if (!state.comments.find(id)) {
    ex.replyStatus("n", "评论不存在");
    return;
  }
  state.comments.toggleUp(ex.actorForChange(), id);
  ex.replyStatus("y", "");
}

// /Info/Report
void report(ApiExchange& ex, ServerState& state) {
  if (!ex.member()) {
    ex.replyStatus("n", "请先登录");
    return;
  }
  const long long type = ex.integer("type", 0);
  const long long id = ex.integer("id", 0);
  const long long reason = ex.integer("rid", 0);
  // Comments are reported with their own id and the page's type.
  const bool known =
      (type >= 1 && type <= 4 && state.catalogue.find(id, static_cast<ContentType>(type))) ||
      state.comments.find(id);
  if (!known) {
    ex.replyStatus("n", "举报的内容不存在");
    return;
  }
  // Existence is checked before the reason, so a missing target is reported first.
  if (reason < 1 || reason > 6) {
    ex.replyStatus("n", "请选择举报原因");
    return;
  }
  // The type is stored as sent, even when the id matched a comment.
  state.catalogue.report({ex.actor(), id, static_cast<int>(type), static_cast<int>(reason)});
  ex.replyStatus("y", "举报成功，我们会尽快处理");
}

}  // namespace

// Each install call captures `state`, which must therefore live as long as `routes`.
void ItemRoutes::install(RouteTable& routes, ServerState& state) {
  installChange(routes, state, "/Info/Like", &Catalogue::like);
  installChange(routes, state, "/Info/Bad", &Catalogue::dislike);
  installChange(routes, state, "/Info/UpdateShareCount", &Catalogue::countShare);

  installDetail(routes, state, "/Image/Detail", ContentType::Picture, "Image");
  installDetail(routes, state, "/Paragraph/Detail", ContentType::Joke, "Paragraph");
  installDetail(routes, state, "/Video/Detail", ContentType::Video, "Video");
  installDetail(routes, state, "/Article/Detail", ContentType::Article, "Article");

  routes.post("/Info/GetCommentList", commentPage);
  routes.post("/Info/Comment", addComment);
  routes.post("/Info/CommentUp", likeComment);
  routes.post("/Info/Report", report);
}

}  // namespace mirthly::server
