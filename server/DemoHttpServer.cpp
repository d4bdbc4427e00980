#include "server/DemoHttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "server/ConnectionStream.h"

namespace mirthly::server {

size_t DemoHttpServer::closeLongestHeld(size_t count) {
  std::lock_guard lock(mutex_);
  // What each connection tells is read once: it changes meanwhile on the connection's thread.
  struct Candidate {
    bool busy;  // not idle: a request begun, or an answer the client does not take
    ConnectionStream::Clock::time_point since;
    int fd;
  };
  std::vector<Candidate> candidates;
  for (ConnectionStream* stream : held_) {
    const bool idle = stream->idle();
    if (stream->mayBeClosedForRoom())
      candidates.push_back({!idle, stream->heldSince(), stream->fd()});
  }
  count = std::min(count, candidates.size());
  // Idle kept connections first, as closing one loses no request; then the longest held.
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<long>(count),
                    candidates.end(), [](const Candidate& a, const Candidate& b) {
                      return std::tie(a.busy, a.since) < std::tie(b.busy, b.since);
                    });
  // The descriptor stays open (its thread closes it, after leaving the set under this lock), so
  // what is shut here is that connection and no other.
  for (size_t i = 0; i < count; ++i) shutdown(candidates[i].fd, SHUT_RDWR);
  return count;
}

bool DemoHttpServer::process_and_close_socket(socket_t sock) {
  bool served = false;
  {
    ConnectionStream stream(sock, limits_);
    {
      std::lock_guard lock(mutex_);
      held_.insert(&stream);
    }
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
      if (!stream.waitForRequest()) break;
      bool closed = false;
      served = process_request(stream, left == 1, closed, nullptr);
      if (!served || closed) break;
    }
    std::lock_guard lock(mutex_);
    held_.erase(&stream);
  }
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return served;
}

}  // namespace mirthly::server
