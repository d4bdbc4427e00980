#include "server/DemoHttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "server/ConnectionStream.h"

namespace mirthly::server {

size_t DemoHttpServer::closeLongestHeld(size_t count) {
  std::lock_guard lock(mutex_);
  std::vector<ConnectionStream*> candidates;
  for (ConnectionStream* stream : held_) {
    if (stream->mayBeClosedForRoom()) candidates.push_back(stream);
  }
  count = std::min(count, candidates.size());
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<long>(count),
                    candidates.end(), [](const ConnectionStream* a, const ConnectionStream* b) {
                      return a->heldSince() < b->heldSince();
                    });
  // The descriptor stays open (its thread closes it, after leaving the set under this lock), so
  // what is shut here is that connection and no other.
  for (size_t i = 0; i < count; ++i) shutdown(candidates[i]->fd(), SHUT_RDWR);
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
