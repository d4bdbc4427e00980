#pragma once
// The connections whose request has been read whole (head and body) and is being answered,
// known by their peer ports. These are never closed to make room for others, however long
// their answer takes (a delay fault, a large picture); a connection still sending its head or
// its body is not among them. Thread-safe.

#include <mutex>
#include <set>

namespace mirthly::server {

class AnsweringConnections {
 public:
  void begin(int peerPort);
  void end(int peerPort);
  std::set<int> ports() const;

 private:
  mutable std::mutex mutex_;
  std::set<int> ports_;
};

}  // namespace mirthly::server
