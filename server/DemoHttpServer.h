#pragma once
// The HTTP library's server with each connection served through a ConnectionStream, so every
// request is held to ConnectionLimits whichever route reads it, and with the connections that
// hold a thread known, so that some can be closed when every thread is busy and others wait.

#include <cstddef>
#include <mutex>
#include <set>

#include <httplib.h>

#include "server/ConnectionLimits.h"

namespace mirthly::server {

class ConnectionStream;

class DemoHttpServer : public httplib::Server {
 public:
  explicit DemoHttpServer(const ConnectionLimits& limits) : limits_(limits) {}

  // Closes up to `count` of the connections holding a thread while the server waits on their
  // client (`ConnectionStream::mayBeClosedForRoom`): kept connections idle since their last
  // answer first, then those that have held their thread longest without an answer (a slow
  // client sending its request, one that takes none of its answer); never one whose request has
  // arrived whole or is being answered as fast as the client takes it. Returns how many it closed.
  size_t closeLongestHeld(size_t count);

 private:
  bool process_and_close_socket(socket_t sock) override;

  const ConnectionLimits limits_;
  std::mutex mutex_;
  std::set<ConnectionStream*> held_;
};

}  // namespace mirthly::server
