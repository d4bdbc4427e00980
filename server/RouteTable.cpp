/*
 * Wraps each registered handler so that a routed request is logged, then put through connection
 * faults, then handled, then put through answer faults, in that order. POST routes read the whole
 * body through BodyReader first, and endpoint routes also get a fresh ApiExchange for each
 * request.
 */
#include "server/RouteTable.h"

#include <optional>

#include <httplib.h>

#include "server/ApiExchange.h"
#include "server/BodyReader.h"
#include "server/ConnectionCloser.h"
#include "server/ConnectionStream.h"

namespace mirthly::server {

namespace {

void record(ServerState& state, const httplib::Request& request) {
  long long member = 0;
  {
    // A throwaway response lets the exchange identify the signed-in member without touching the
    // real answer.
    httplib::Response scratch;
    ApiExchange ex(request, scratch, state);
    member = ex.memberId();
  }
  state.log.record(RequestLog::entryFor(request, member));
}

}  // namespace

void RouteTable::post(const std::string& pattern, Handler handler) {
  http_.Post(pattern, [wrapped = wrap(std::move(handler))](const httplib::Request& req,
                                                           httplib::Response& res,
                                                           const httplib::ContentReader& reader) {
    // When the body cannot be read the wrapped handler never runs: the request is not logged, no
    // fault applies, and the answer is whatever BodyReader left in res.
    const std::optional<httplib::Request> full = BodyReader::read(req, reader, res);
    if (full) wrapped(*full, res);
  });
}

void RouteTable::post(const std::string& pattern, Endpoint endpoint) {
  ServerState& state = state_;
  post(pattern, [&state, endpoint](const httplib::Request& req, httplib::Response& res) {
    ApiExchange ex(req, res, state);
    endpoint(ex, state);
  });
}

void RouteTable::get(const std::string& pattern, Handler handler) {
  http_.Get(pattern, wrap(std::move(handler)));
}

void RouteTable::logUnrouted(ServerState& state, const httplib::Request& request) {
  record(state, request);
}

RouteTable::Handler RouteTable::wrap(Handler handler) {
  ServerState& state = state_;
  return [&state, handler = std::move(handler)](const httplib::Request& req,
                                                httplib::Response& res) {
    // Read whole: from here on the connection waits for the server, not for its client.
    ConnectionStream::beginAnswerHere();
    record(state, req);
    for (const FaultRule& rule :
         state.faults.take(req.path, {FaultKind::Delay, FaultKind::Close})) {
      // Matching rules run in order, so several delays add up, and a Close ends the request before
      // the handler runs and without an answer.
      if (rule.kind == FaultKind::Delay && !state.waitFor(rule.seconds)) {
        res.status = 503;  // the server is stopping
        res.set_content("Service Unavailable", "text/plain");
        return;
      }
      if (rule.kind == FaultKind::Close) {
        // The connection is identified by this server's port and the client's port.
        ConnectionCloser::close(state.port, req.remote_port);
        return;
      }
    }
    handler(req, res);
    const auto rules =
        state.faults.take(req.path, {FaultKind::Status, FaultKind::NotJson, FaultKind::HtmlLabel,
                                     FaultKind::Nulls, FaultKind::Duplicate});
    // With no answer faults the handler's response is sent untouched.
    if (rules.empty()) return;
    std::string contentType = res.get_header_value("Content-Type");
    FaultInjector::applyToAnswer(rules, res.body, contentType);
    // Erasing first leaves exactly one Content-Type, the rewritten one.
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", contentType);
  };
}

}  // namespace mirthly::server
