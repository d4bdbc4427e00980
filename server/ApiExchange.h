#pragma once
// One request to the content server and its answer, with the server state locked for the whole
// exchange: form fields, the visitor's session and member, and the answer writers.

#include <mutex>
#include <string>

#include "server/RecordWriter.h"
#include "server/ServerState.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace mirthly::server {

class ApiExchange {
 public:
  static constexpr const char* kSessionCookie = "MirthlySession";

  ApiExchange(const httplib::Request& request, httplib::Response& response, ServerState& state);

  // A form field (also a plain part of a multipart form, or a query field); "" when absent.
  std::string form(const std::string& name) const;
  bool has(const std::string& name) const;
  // A decimal integer field; `fallback` when absent or not a plain decimal integer.
  long long integer(const std::string& name, long long fallback) const;

  // The "name:port" the visitor reached this server at; the loopback address and the server's
  // port when the "Host" header is missing or holds anything but a host name and port.
  std::string host() const;
  // The signed-in member, or nullptr.
  const Member* member() const;
  long long memberId() const;
  // Who the visitor is for likes and flags: "m:ID" for a member, "s:SESSION" for an anonymous
  // session, "" for a visitor without a session.
  std::string actor() const;
  // As actor(), giving an anonymous visitor a session first, so its changes have an owner.
  std::string actorForChange();
  // Signs the member in on a new session (a new cookie value, so a session id handed out
  // before the sign-in never gains the member's rights).
  void signIn(long long memberId);

  // Lets go of the state lock for long work that reads none of the state (a picture's decode),
  // so other requests go on meanwhile; the exchange may then only answer.
  void unlock() { lock_.unlock(); }

  RecordWriter writer() const { return RecordWriter(state, actor(), host()); }

  void reply(const Json& answer);
  void replyStatus(const std::string& status, const std::string& info,
                   const Json& extra = Json::object());
  void html(const std::string& page);

  ServerState& state;

 private:
  void setSession(const std::string& session);

  const httplib::Request& request_;
  httplib::Response& response_;
  std::unique_lock<std::mutex> lock_;
  std::string session_;
  long long memberId_ = 0;
};

}  // namespace mirthly::server
