#include "server/RouteTable.h"

#include <optional>

#include <httplib.h>

#include "server/ApiExchange.h"
#include "server/ConnectionCloser.h"

namespace mirthly::server {

namespace {

void record(ServerState& state, const httplib::Request& request) {
  long long member = 0;
  {
    httplib::Response scratch;
    ApiExchange ex(request, scratch, state);
    member = ex.memberId();
  }
  state.log.record(RequestLog::entryFor(request, member));
}

}  // namespace

namespace {

// The request with its body read: the parts of a multipart form in `files`, the fields of a
// url-encoded one in `params`. The HTTP library reads url-encoded bodies of at most 8 KiB on its
// own (a limit compiled into it); read here, they may be as large as any other body.
std::optional<httplib::Request> withBody(const httplib::Request& request,
                                         const httplib::ContentReader& reader) {
  httplib::Request full = request;
  if (request.is_multipart_form_data()) {
    auto current = full.files.end();
    const bool read = reader(
        [&](const httplib::MultipartFormData& part) {
          current = full.files.emplace(part.name, part);
          return true;
        },
        [&](const char* data, size_t length) {
          if (current == full.files.end()) return false;
          current->second.content.append(data, length);
          return true;
        });
    if (!read) return std::nullopt;
    return full;
  }
  if (!reader([&](const char* data, size_t length) {
        full.body.append(data, length);
        return true;
      })) {
    return std::nullopt;
  }
  const std::string type = request.get_header_value("Content-Type");
  if (type.rfind("application/x-www-form-urlencoded", 0) == 0)
    httplib::detail::parse_query_text(full.body, full.params);
  return full;
}

}  // namespace

void RouteTable::post(const std::string& pattern, Handler handler) {
  http_.Post(pattern, [wrapped = wrap(std::move(handler))](const httplib::Request& req,
                                                           httplib::Response& res,
                                                           const httplib::ContentReader& reader) {
    const std::optional<httplib::Request> full = withBody(req, reader);
    if (!full) {
      res.status = 400;
      return;
    }
    wrapped(*full, res);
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
    record(state, req);
    for (const FaultRule& rule :
         state.faults.take(req.path, {FaultKind::Delay, FaultKind::Close})) {
      if (rule.kind == FaultKind::Delay && !state.waitFor(rule.seconds)) {
        res.status = 503;  // the server is stopping
        res.set_content("Service Unavailable", "text/plain");
        return;
      }
      if (rule.kind == FaultKind::Close) {
        ConnectionCloser::close(state.port, req.remote_port);
        return;
      }
    }
    handler(req, res);
    const auto rules =
        state.faults.take(req.path, {FaultKind::Status, FaultKind::NotJson, FaultKind::HtmlLabel,
                                     FaultKind::Nulls, FaultKind::Duplicate});
    if (rules.empty()) return;
    std::string contentType = res.get_header_value("Content-Type");
    FaultInjector::applyToAnswer(rules, res.body, contentType);
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", contentType);
  };
}

}  // namespace mirthly::server
