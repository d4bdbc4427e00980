#pragma once
// Registers the content server's routes with the faults and the request log wrapped around
// each: a request is logged (its form read by then), then delayed or closed when a fault asks,
// then handled, and its answer rewritten when a fault asks.
//
// The test-control endpoints are registered on the HTTP server directly, outside all this.

#include <functional>
#include <string>

#include "server/ServerState.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace mirthly::server {

class ApiExchange;

class RouteTable {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  // An endpoint of the content server: one exchange, with the server state locked throughout.
  using Endpoint = void (*)(ApiExchange& ex, ServerState& state);

  RouteTable(httplib::Server& http, ServerState& state) : http_(http), state_(state) {}

  // A POST's body is read in full, url-encoded or multipart, within BodyReader's limits of size
  // and pace.
  void post(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Endpoint endpoint);
  void get(const std::string& pattern, Handler handler);

  // Logs a request no route took (the HTTP server's 404s).
  static void logUnrouted(ServerState& state, const httplib::Request& request);

 private:
  Handler wrap(Handler handler);

  httplib::Server& http_;
  ServerState& state_;
};

}  // namespace mirthly::server
