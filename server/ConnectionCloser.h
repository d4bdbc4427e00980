#pragma once
// Closes the server's side of open HTTP connections: the one a request came in on (a fault
// tests ask for: the client gets no answer at all), every connection to the server's port
// (so stopping does not wait for idle keep-alive connections to time out), or the idlest ones
// (so that slow clients holding every thread make room for others).
//
// The HTTP library keeps its sockets to itself, so the server's connections are found among
// the process's open descriptors by their two ports.

#include <cstddef>
#include <set>
#include <utility>

namespace mirthly::server {

class ConnectionCloser {
 public:
  // The connection whose local port is `serverPort` and whose peer port is `clientPort`.
  static void close(int serverPort, int clientPort);
  // Every connection whose local port is `serverPort`.
  static void closeAll(int serverPort);
  // Up to `count` connections to `serverPort` that have received nothing for `minIdleMs` or
  // longer, the longest idle first, leaving out those whose peer port is in `answering` (their
  // request is read and being answered) and those with bytes not read yet (still waiting for a
  // thread). Returns how many it closed.
  static size_t closeIdlest(int serverPort, size_t count, int minIdleMs,
                            const std::set<int>& answering);

  // Asks, from the thread answering a request, that its connection be closed once the answer is
  // sent: the request's body was refused unread, so what follows on it is no request.
  static void closeOnceAnswered() { closeOnceAnswered_ = true; }
  // True (once) when the request just answered on this thread asked for it.
  static bool takeCloseOnceAnswered() { return std::exchange(closeOnceAnswered_, false); }

 private:
  static inline thread_local bool closeOnceAnswered_ = false;
};

}  // namespace mirthly::server
