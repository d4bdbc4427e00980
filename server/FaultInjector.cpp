/*
 * Turns control commands into fault rules, keeps them under one mutex, and hands them out by
 * request path, counting down their uses. `take` returns copies of the rules that match a path (or
 * "*") and the asked kinds, and drops the ones used up. `applyToAnswer` then rewrites an answer
 * from those rules in a fixed order: status rules first, then nulls and duplicates on the parsed
 * JSON, then a replacement non-JSON body, then the HTML label. Each step works on the body the
 * step before it left.
 */
#include "server/FaultInjector.h"

#include <algorithm>
#include <functional>

#include "server/JsonFields.h"

namespace mirthly::server {

namespace {

using Json = nlohmann::json;

// The keys a "nulls" rule leaves alone when it names no keys, so each record keeps its identity.
bool isIdKey(const std::string& key) {
  return key == "id" || key == "Img_ID" || key == "Para_ID" || key == "Vide_ID" ||
         key == "Arti_ID" || key == "Comm_ID";
}

void nullRecord(Json& record, const std::vector<std::string>& keys) {
  if (!record.is_object()) return;
  // Only the entries the record already has are walked, so a listed key the record lacks is never
  // added.
  for (auto& [key, value] : record.items()) {
    const bool chosen =
        keys.empty() ? !isIdKey(key) : std::find(keys.begin(), keys.end(), key) != keys.end();
    if (chosen) value = nullptr;
  }
}

// Every record an answer carries: its "List", the record inside "Detail" and the first comment
// page there, and "Member".
void forEachRecord(Json& answer, const std::function<void(Json&)>& visit) {
  if (!answer.is_object()) return;
  if (auto it = answer.find("List"); it != answer.end() && it->is_array()) {
    for (Json& r : *it) visit(r);
  }
  if (auto it = answer.find("Detail"); it != answer.end() && it->is_object()) {
    // Every object held directly in "Detail" is visited, not just one record; arrays other than
    // "NewCommentList" are skipped.
    for (auto& [key, value] : it->items()) {
      if (value.is_object()) visit(value);
      if (key == "NewCommentList" && value.is_array()) {
        for (Json& r : value) visit(r);
      }
    }
  }
  if (auto it = answer.find("Member"); it != answer.end() && it->is_object()) visit(*it);
}

}  // namespace

std::optional<FaultRule> FaultInjector::parse(const Json& command, std::string& error) {
  const std::string action = fields::text(command, "action");
  FaultRule rule;
  if (action == "delay") {
    rule.kind = FaultKind::Delay;
    // A missing "seconds" falls back to -1, so the range check refuses it.
    rule.seconds = fields::number(command, "seconds", -1);
    if (rule.seconds < 0 || rule.seconds > 600) {
      error = "\"seconds\" must lie between 0 and 600";
      return std::nullopt;
    }
  } else if (action == "status") {
    rule.kind = FaultKind::Status;
    rule.status = fields::text(command, "status", "n");
    rule.info = fields::text(command, "info", "服务器繁忙，请稍后再试");
    rule.keepPayload = fields::boolean(command, "keep");
  } else if (action == "notJson") {
    rule.kind = FaultKind::NotJson;
    rule.body = fields::text(command, "body", "<html><body>502 Bad Gateway</body></html>");
  } else if (action == "html") {
    rule.kind = FaultKind::HtmlLabel;
  } else if (action == "nulls") {
    rule.kind = FaultKind::Nulls;
    for (const Json& key : fields::array(command, "keys")) {
      if (key.is_string()) rule.keys.push_back(key.get<std::string>());
    }
  } else if (action == "duplicate") {
    rule.kind = FaultKind::Duplicate;
  } else if (action == "close") {
    rule.kind = FaultKind::Close;
  } else {
    error = "unknown action \"" + action + "\"";
    return std::nullopt;
  }
  rule.path = fields::text(command, "path");
  if (rule.path.empty() || (rule.path != "*" && rule.path[0] != '/')) {
    error = "\"path\" must be a request path such as \"/home\", or \"*\"";
    return std::nullopt;
  }
  // A missing "times" gives -1, which `take` never counts down, so such a rule lasts until it is
  // cleared; "times": 3 allows three uses.
  const long long times = fields::integer(command, "times", -1);
  if (times == 0 || times < -1 || times > 1000000) {
    error = "\"times\" must be a positive count";
    return std::nullopt;
  }
  rule.remaining = static_cast<int>(times);
  return rule;
}

void FaultInjector::applyToAnswer(const std::vector<FaultRule>& rules, std::string& body,
                                  std::string& contentType) {
  const bool isJson = contentType.rfind("application/json", 0) == 0;
  for (const FaultRule& rule : rules) {
    if (rule.kind != FaultKind::Status || !isJson) continue;
    // Without "keep", or when the body is not a JSON object, the answer holds only "Status" and
    // "Info".
    Json answer = rule.keepPayload ? Json::parse(body, nullptr, false) : Json();
    if (!answer.is_object()) answer = Json::object();
    answer["Status"] = rule.status;
    answer["Info"] = rule.info;
    body = fields::dump(answer);
  }
  for (const FaultRule& rule : rules) {
    if (!isJson || (rule.kind != FaultKind::Nulls && rule.kind != FaultKind::Duplicate)) continue;
    // Each rule parses the body again, so it sees what earlier rules wrote; a body that is not
    // JSON is left as it is.
    Json answer = Json::parse(body, nullptr, false);
    if (answer.is_discarded()) continue;
    if (rule.kind == FaultKind::Nulls) {
      forEachRecord(answer, [&](Json& r) { nullRecord(r, rule.keys); });
    } else if (auto it = answer.find("List");
               it != answer.end() && it->is_array() && !it->empty()) {
      // The first record twice, one after the other, with the same id.
      Json copy = it->front();
      // A "List" of [a, b] becomes [a, a, b].
      it->insert(it->begin() + 1, std::move(copy));
    }
    body = fields::dump(answer);
  }
  for (const FaultRule& rule : rules) {
    // This runs whatever the content type is; when several rules match, the last one wins and
    // replaces everything written before.
    if (rule.kind == FaultKind::NotJson) body = rule.body;
  }
  for (const FaultRule& rule : rules) {
    // Only the label changes; the JSON body stays as it is.
    if (rule.kind == FaultKind::HtmlLabel) contentType = "text/html; charset=utf-8";
  }
}

void FaultInjector::add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back(std::move(rule));
}

void FaultInjector::clear(const std::string& path) {
  std::lock_guard lock(mutex_);
  // An empty path removes every rule; any other path must match exactly, so "*" removes only the
  // rules set on "*".
  if (path.empty()) {
    rules_.clear();
    return;
  }
  rules_.erase(std::remove_if(rules_.begin(), rules_.end(),
                              [&](const FaultRule& r) { return r.path == path; }),
               rules_.end());
}

std::vector<FaultRule> FaultInjector::take(const std::string& path,
                                           const std::vector<FaultKind>& kinds) {
  std::lock_guard lock(mutex_);
  std::vector<FaultRule> taken;
  for (FaultRule& rule : rules_) {
    if (rule.path != path && rule.path != "*") continue;
    if (std::find(kinds.begin(), kinds.end(), rule.kind) == kinds.end()) continue;
    // The copy is taken before the count goes down, so a rule with one use left is returned once
    // and then erased below.
    taken.push_back(rule);
    if (rule.remaining > 0) --rule.remaining;
  }
  rules_.erase(std::remove_if(rules_.begin(), rules_.end(),
                              [](const FaultRule& r) { return r.remaining == 0; }),
               rules_.end());
  return taken;
}

}  // namespace mirthly::server
