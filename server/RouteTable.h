#pragma once
// Registers the content server's routes with the faults and the request log wrapped around
// each: a request is logged (its form read by then), then delayed or closed when a fault asks,
// then handled, and its answer rewritten when a fault asks.
//
// The test-control endpoints are registered on the HTTP server directly, outside all this.

#include <string>

#include <httplib.h>

#include "server/ServerState.h"

namespace mirthly::server {

class RouteTable {
 public:
  RouteTable(httplib::Server& http, ServerState& state) : http_(http), state_(state) {}

  void post(const std::string& pattern, httplib::Server::Handler handler);
  void get(const std::string& pattern, httplib::Server::Handler handler);

  // Logs a request no route took (the HTTP server's 404s).
  static void logUnrouted(ServerState& state, const httplib::Request& request);

 private:
  httplib::Server::Handler wrap(httplib::Server::Handler handler);

  httplib::Server& http_;
  ServerState& state_;
};

}  // namespace mirthly::server
