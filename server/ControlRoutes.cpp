#include "server/ControlRoutes.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <httplib.h>

#include "server/ApiExchange.h"
#include "server/BodyReader.h"
#include "server/ConnectionStream.h"
#include "server/ContentLibrary.h"
#include "server/JsonFields.h"

namespace mirthly::server {

namespace {

void answer(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  res.set_content(fields::dump(body), "application/json; charset=utf-8");
}

void refuse(httplib::Response& res, const std::string& why) {
  answer(res, {{"Status", "n"}, {"Info", why}}, 400);
}

// Commands and published items are a few levels deep; far deeper ones are refused unparsed.
constexpr int kMaxCommandNesting = 64;

// The JSON object of a control body; refuses the request and gives nullopt when it is none or
// nests too deep.
std::optional<Json> readCommand(const httplib::Request& req, httplib::Response& res) {
  if (!fields::nestingAtMost(req.body, kMaxCommandNesting)) {
    refuse(res, "the body nests deeper than " + std::to_string(kMaxCommandNesting) + " levels");
    return std::nullopt;
  }
  Json command = Json::parse(req.body, nullptr, false);
  if (!command.is_object()) {
    refuse(res, "the body must be a JSON object");
    return std::nullopt;
  }
  return command;
}

// {"action":"set", ...}: the site settings named in the command; nothing changes on an error.
std::string applySettings(ServerState& state, const Json& command) {
  SiteSettings site = state.site;
  if (const Json* v = fields::find(command, "shareDomain")) {
    if (!v->is_string()) return "\"shareDomain\" must be text";
    site.shareDomain = v->get<std::string>();
  }
  if (const Json* v = fields::find(command, "isShow")) {
    if (!v->is_boolean()) return "\"isShow\" must be true or false";
    site.isShow = v->get<bool>();
  }
  if (const Json* v = fields::find(command, "manifest")) site.manifest = *v;
  if (const Json* v = fields::find(command, "newMemberReward")) {
    if (!v->is_number()) return "\"newMemberReward\" must be a number";
    site.newMemberReward = v->get<double>();
  }
  if (const Json* v = fields::find(command, "banner")) {
    const std::string position = fields::text(*v, "position");
    if (position.empty()) return "a banner needs its \"position\"";
    BannerSlot slot;
    slot.on = fields::boolean(*v, "switch", true);
    slot.height = fields::number(*v, "height", 50);
    for (const Json& item : fields::array(*v, "items")) {
      slot.items.push_back({fields::boolean(item, "switch", true), fields::text(item, "image"),
                            fields::text(item, "url")});
    }
    site.banners[position] = std::move(slot);
  }
  state.site = std::move(site);
  return {};
}

// The log as one JSON array, sent from the entries' own texts: however large the log, the answer
// is never built whole in memory.
void answerLog(httplib::Response& res, std::vector<RequestLog::Text> texts) {
  size_t length = 2 + (texts.empty() ? 0 : texts.size() - 1);
  for (const RequestLog::Text& text : texts) length += text->size();
  // The pieces in order: "[", the first entry, ",", the next entry, ..., "]".
  struct Cursor {
    std::vector<RequestLog::Text> texts;
    size_t piece = 0;
  };
  auto cursor = std::make_shared<Cursor>(Cursor{std::move(texts)});
  res.set_content_provider(length, "application/json; charset=utf-8",
                           [cursor](size_t, size_t, httplib::DataSink& sink) {
                             const std::vector<RequestLog::Text>& all = cursor->texts;
                             // "[", then each entry with a "," before all but the first, then "]".
                             const size_t pieces = all.empty() ? 2 : 2 * all.size() + 1;
                             if (cursor->piece >= pieces) return false;
                             const size_t piece = cursor->piece++;
                             if (piece == 0) return sink.write("[", 1);
                             if (piece + 1 == pieces) return sink.write("]", 1);
                             if (piece % 2 == 0) return sink.write(",", 1);
                             const std::string& text = *all[piece / 2];
                             return sink.write(text.data(), text.size());
                           });
}

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// A handler that counts its connection as being answered (never closed to make room, however
// long its answer takes to send: "/__log" may be megabytes).
Handler answering(Handler handler) {
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    ConnectionStream::beginAnswerHere();
    handler(req, res);
  };
}

// A POST whose body is read within the limits of size and pace every body has.
void post(httplib::Server& server, const std::string& pattern, Handler handler) {
  server.Post(pattern, [handler = answering(std::move(handler))](
                           const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
    if (const std::optional<httplib::Request> full = BodyReader::read(req, reader, res))
      handler(*full, res);
  });
}

}  // namespace

void ControlRoutes::install(httplib::Server& server, ServerState& state) {
  post(server, "/__control", [&state](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Json> read = readCommand(req, res);
    if (!read) return;
    const Json& command = *read;
    const std::string action = fields::text(command, "action");
    if (action == "clear") {
      state.faults.clear(fields::text(command, "path"));
    } else if (action == "clearLog") {
      state.log.clear();
    } else if (action == "set") {
      auto lock = state.lock();
      if (std::string error = applySettings(state, command); !error.empty()) {
        return refuse(res, error);
      }
    } else {
      std::string error;
      auto rule = FaultInjector::parse(command, error);
      if (!rule) return refuse(res, error);
      state.faults.add(std::move(*rule));
    }
    answer(res, {{"Status", "y"}});
  });

  server.Get("/__log", answering([&state](const httplib::Request&, httplib::Response& res) {
               answerLog(res, state.log.texts());
             }));

  server.Get(
      "/__sms", answering([&state](const httplib::Request& req, httplib::Response& res) {
        auto lock = state.lock();
        auto code = state.members.lastCode(req.get_param_value("phone"));
        if (!code) return answer(res, {{"Status", "n"}, {"Info", "no code was sent"}}, 404);
        answer(res, {{"Status", "y"}, {"phone", req.get_param_value("phone")}, {"code", *code}});
      }));

  post(server, "/__publish", [&state](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Json> read = readCommand(req, res);
    if (!read) return;
    const Json& command = *read;
    const auto type = ContentLibrary::typeForChannel(fields::text(command, "channel"));
    if (!type) {
      return refuse(res, "\"channel\" is one of image, paragraph, video, article");
    }
    const Json& entries = fields::array(command, "items");
    if (entries.empty()) return refuse(res, "\"items\" must list at least one item");

    ApiExchange ex(req, res, state);
    // Check every item before publishing any, so a bad one leaves the catalogue as it was.
    std::vector<ParsedItem> parsed;
    std::set<long long> ids;
    std::vector<long long> order;
    long long nextId = state.catalogue.nextId(*type);
    const double now = ServerState::now();
    for (const Json& entry : entries) {
      std::string error;
      auto item = ContentLibrary::parseItem(entry, *type, now, nextId, error);
      if (!item) return refuse(res, error);
      if (state.catalogue.find(item->item.id) || !ids.insert(item->item.id).second) {
        return refuse(res, "id " + std::to_string(item->item.id) + " is taken");
      }
      order.push_back(item->item.id);
      nextId = std::max(nextId, item->item.id + 1);
      parsed.push_back(std::move(*item));
    }
    // The first item listed ends up at the very head.
    std::reverse(parsed.begin(), parsed.end());
    for (ParsedItem& item : parsed) {
      state.publish(std::move(item));
    }
    const RecordWriter writer = ex.writer();
    Json list = Json::array();
    for (long long id : order) {
      list.push_back(writer.typed(*state.catalogue.find(id)));
    }
    ex.replyStatus("y", "", {{"List", list}});
  });
}

}  // namespace mirthly::server
