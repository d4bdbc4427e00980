/*
 * Keeps a mutex-guarded set of peer ports: begin adds one, end removes it, and ports returns a
 * copy taken under the lock.
 */
#include "server/AnsweringConnections.h"

namespace mirthly::server {

void AnsweringConnections::begin(int peerPort) {
  std::lock_guard lock(mutex_);
  ports_.insert(peerPort);
}

void AnsweringConnections::end(int peerPort) {
  std::lock_guard lock(mutex_);
  ports_.erase(peerPort);
}

std::set<int> AnsweringConnections::ports() const {
  std::lock_guard lock(mutex_);
  return ports_;
}

}  // namespace mirthly::server
