#pragma once
// Closes the server's side of open HTTP connections: the one a request came in on (a fault
// tests ask for: the client gets no answer at all), or every connection to the server's port
// (so stopping does not wait for idle keep-alive connections to time out).
//
// The HTTP library keeps its sockets to itself, so the server's connections are found among
// the process's open descriptors by their two ports.

namespace mirthly::server {

class ConnectionCloser {
 public:
  // The connection whose local port is `serverPort` and whose peer port is `clientPort`.
  static void close(int serverPort, int clientPort);
  // Every connection whose local port is `serverPort`.
  static void closeAll(int serverPort);
};

}  // namespace mirthly::server
