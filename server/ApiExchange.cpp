/*
 * Wraps one HTTP request and its response. The constructor takes the server state lock for the
 * exchange's whole life and resolves the session cookie to a member id, which stays 0 for
 * anonymous visitors. The form readers take fields from query or url-encoded params, or from
 * multipart parts without a filename. actorForChange and signIn open sessions through the member
 * registry and send them back as a cookie, so later calls to actor and writer see the new
 * identity.
 */
#include "server/ApiExchange.h"

#include <cctype>

#include <httplib.h>

#include "server/JsonFields.h"

namespace mirthly::server {

namespace {

// Splits at each ';', skips leading spaces, and returns what follows '=' in the first piece whose
// key equals name exactly; for "a=1; MirthlySession=xyz" this gives "xyz".
std::string cookieValue(const std::string& header, const std::string& name) {
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    size_t first = header.find_first_not_of(' ', start);
    if (first != std::string::npos && first < end) {
      const std::string piece = header.substr(first, end - first);
      const size_t eq = piece.find('=');
      if (eq != std::string::npos && piece.compare(0, eq, name) == 0) return piece.substr(eq + 1);
    }
    start = end + 1;
  }
  return {};
}

// Checks characters and length only, not the form of a host or port.
bool isHostAndPort(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
          c == '[' || c == ']')) {
      return false;
    }
  }
  return true;
}

}  // namespace

ApiExchange::ApiExchange(const httplib::Request& request, httplib::Response& response,
                         ServerState& serverState)
    : state(serverState), request_(request), response_(response), lock_(serverState.lock()) {
  const std::string session = cookieValue(request.get_header_value("Cookie"), kSessionCookie);
  if (auto member = state.members.sessionMember(session)) {
    session_ = session;
    memberId_ = *member;
    // A session whose member can no longer be found drops to anonymous (id 0) but keeps its
    // session id.
    if (memberId_ > 0 && !state.members.find(memberId_)) memberId_ = 0;
  }
}

std::string ApiExchange::form(const std::string& name) const {
  if (request_.has_param(name)) return request_.get_param_value(name);
  auto it = request_.files.find(name);
  // Only a part with no filename counts as a field, so uploaded files never come back as field
  // text.
  if (it != request_.files.end() && it->second.filename.empty()) return it->second.content;
  return {};
}

bool ApiExchange::has(const std::string& name) const {
  return request_.has_param(name) || request_.files.count(name) > 0;
}

long long ApiExchange::integer(const std::string& name, long long fallback) const {
  const std::string text = form(name);
  // At most 18 characters keeps stoll inside long long range, so a 19-digit value gets fallback; a
  // lone "-" also falls back.
  if (text.empty() || text.size() > 18) return fallback;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return fallback;
  for (size_t j = i; j < text.size(); ++j) {
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return fallback;
  }
  return std::stoll(text);
}

std::string ApiExchange::host() const {
  const std::string host = request_.get_header_value("Host");
  return isHostAndPort(host) ? host : "127.0.0.1:" + std::to_string(state.port);
}

const Member* ApiExchange::member() const {
  return memberId_ > 0 ? state.members.find(memberId_) : nullptr;
}

long long ApiExchange::memberId() const { return memberId_; }

std::string ApiExchange::actor() const {
  if (memberId_ > 0) return "m:" + std::to_string(memberId_);
  if (!session_.empty()) return "s:" + session_;
  return {};
}

std::string ApiExchange::actorForChange() {
  // The session opened here has member 0, so actor then yields "s:" plus the new session id.
  if (actor().empty()) setSession(state.members.openSession(0));
  return actor();
}

void ApiExchange::signIn(long long memberId) {
  memberId_ = memberId;
  setSession(state.members.openSession(memberId));
}

void ApiExchange::setSession(const std::string& session) {
  session_ = session;
  response_.set_header("Set-Cookie",
                       std::string(kSessionCookie) + "=" + session + "; Path=/; HttpOnly");
}

void ApiExchange::reply(const Json& answer) {
  response_.set_content(fields::dump(answer), "application/json; charset=utf-8");
}

void ApiExchange::replyStatus(const std::string& status, const std::string& info,
                              const Json& extra) {
  Json answer = {{"Status", status}, {"Info", info}};
  if (extra.is_object()) answer.update(extra);
  reply(answer);
}

void ApiExchange::html(const std::string& page) {
  response_.set_content(page, "text/html; charset=utf-8");
}

}  // namespace mirthly::server
