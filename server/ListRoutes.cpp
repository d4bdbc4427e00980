/*
 * Registers the list endpoints. The four channel routes answer one page of a single ContentType;
 * "/home" answers the mixed list either by page or by leaving out the records the client already
 * holds; "/Tag" does the same for one tag, and "/Info/GetUpdateCount" counts newer records.
 * answerList turns items into records through RecordWriter and replies with Status, Info and List.
 * The two static parsers turn client texts into HeldItems and epoch seconds.
 */
#include "server/ListRoutes.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include <httplib.h>

#include "server/ApiExchange.h"

namespace mirthly::server {

namespace {

// Only plain decimal digits are accepted, with no sign or spaces. The limit of 18 digits keeps the
// value below LLONG_MAX, so stoll never throws; for example "-5" or a 19-digit text gives nullopt.
std::optional<long long> plainInteger(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return std::stoll(text);
}

void answerList(ApiExchange& ex, const std::vector<const ContentItem*>& items, bool mixed) {
  const RecordWriter writer = ex.writer();
  Json list = Json::array();
  for (const ContentItem* item : items)
    list.push_back(mixed ? writer.mixed(*item) : writer.typed(*item));
  ex.reply({{"Status", "y"}, {"Info", ""}, {"List", list}});
}

void installChannel(RouteTable& routes, ServerState& state, const char* path, ContentType type) {
  routes.post(path, [&state, type](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    answerList(ex, state.catalogue.page(type, ex.integer("pid", 1)), false);
  });
}

}  // namespace

HeldItems ListRoutes::parseNotInIds(const std::string& text) {
  HeldItems held;
  size_t start = 0;
  // The `<=` also handles the piece after the last comma. An empty text yields one empty piece,
  // which has no colon and is skipped. For example, "5:1,,x:2,7:9" yields only (5,1): "" and "x:2"
  // are malformed, and type 9 is out of range.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    const size_t colon = piece.find(':');
    if (colon != std::string::npos) {
      auto id = plainInteger(piece.substr(0, colon));
      auto type = plainInteger(piece.substr(colon + 1));
      if (id && type && *type >= 1 && *type <= 4) held.insert({*id, static_cast<int>(*type)});
    }
    // When no comma is left, end equals size(), so start becomes size()+1 and the loop stops.
    start = end + 1;
  }
  return held;
}

std::optional<double> ListRoutes::parseLocalTime(const std::string& text) {
  std::tm tm{};
  int consumed = 0;
  // The length test together with %n == 19 makes the pattern cover the whole text; trailing
  // characters or a short field fail.
  if (text.size() != 19 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
      consumed != 19) {
    return std::nullopt;
  }
  // The day is only checked against 1..31, so 2024-02-31 passes; mktime then normalises it to
  // March 2. A seconds value of 60 is allowed for a leap second.
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
      tm.tm_min > 59 || tm.tm_sec > 60) {
    return std::nullopt;
  }
  // struct tm counts years from 1900 and months from 0.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // A value of -1 lets mktime decide whether daylight saving applies, in the server's local time
  // zone.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // mktime returns -1 when the time cannot be represented.
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<double>(t);
}

void ListRoutes::install(RouteTable& routes, ServerState& state) {
  installChannel(routes, state, "/image", ContentType::Picture);
  installChannel(routes, state, "/paragraph", ContentType::Joke);
  installChannel(routes, state, "/video", ContentType::Video);
  installChannel(routes, state, "/article", ContentType::Article);

  routes.post("/home", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    // The presence of "pid" alone chooses paging; without it, "notinids" picks one page of records
    // the client does not hold yet.
    if (ex.has("pid")) {
      answerList(ex, state.catalogue.mixedPage(ex.integer("pid", 1)), true);
    } else {
      answerList(
          ex,
          state.catalogue.mixedExcluding(parseNotInIds(ex.form("notinids")), Catalogue::kPageSize),
          true);
    }
  });

  routes.post("/Tag", [&state](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    const long long tagId = ex.integer("tagid", 0);
    if (!state.catalogue.tag(tagId)) {
      ex.replyStatus("n", "标签不存在", {{"List", Json::array()}});
      return;
    }
    // "psize" counts the records the client holds. When it names them in "notinids" they are
    // left out by id; otherwise the count skips that many of the tag's newest records.
    const HeldItems held = parseNotInIds(ex.form("notinids"));
    const long long psize = ex.integer("psize", 0);
    // The offset is used only when no ids were named. For example, psize 20 with an empty
    // "notinids" skips the tag's 20 newest records, while a negative psize skips none.
    const size_t offset = held.empty() && psize > 0 ? static_cast<size_t>(psize) : 0;
    answerList(ex, state.catalogue.tagged(tagId, held, offset, Catalogue::kPageSize), true);
  });

  routes.post("/Info/GetUpdateCount",
              [&state](const httplib::Request& req, httplib::Response& res) {
                ApiExchange ex(req, res, state);
                const auto since = parseLocalTime(ex.form("lasttime"));
                const long long type = ex.integer("type", 0);
                // Type 5 means every type: `only` stays empty in that case.
                if (!since || type < 1 || type > 5) {
                  ex.replyStatus("n", "参数错误");
                  return;
                }
                std::optional<ContentType> only;
                if (type != 5) only = static_cast<ContentType>(type);
                ex.replyStatus("y", "", {{"Count", state.catalogue.countNewer(only, *since)}});
              });
}

}  // namespace mirthly::server
