#pragma once
// One connection of the demo server as the HTTP library reads and writes it, holding the client
// to ConnectionLimits: the head of each request within its time, the body at the pace floor,
// nothing quiet for longer than the time-outs. A read past a bound fails, and the connection is
// done (`expired()`): it carries no further request.
//
// The connection also tells, for the server that must free a thread, whether it may be closed
// to make room, and since when it has held its thread without an answer to show for it. It may
// be closed while the server waits on the client: for the next request on a kept connection,
// for more of a request that has not arrived whole, or for the client to take some of an answer
// whose bytes fill the socket's buffers. It may not while the server is behind: a request
// arrived whole (being read or answered), or bytes in the socket the server has not read yet.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <httplib.h>

#include "server/ConnectionLimits.h"

namespace mirthly::server {

class ConnectionStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Phase { Waiting, Head, Body, Answering };

  // Serves the connection `fd` (not owned) on the calling thread, which it marks as its own
  // (`current()`) for as long as it lives.
  ConnectionStream(int fd, const ConnectionLimits& limits);
  ~ConnectionStream() override;
  ConnectionStream(const ConnectionStream&) = delete;
  ConnectionStream& operator=(const ConnectionStream&) = delete;

  // The connection served on the calling thread; null on threads serving none.
  static ConnectionStream* current();

  // Waits for the first byte of the next request and starts its head's time; false when none
  // comes within the keep-alive time-out, or the connection is done.
  bool waitForRequest();
  // The head has been read: the body (of `length` bytes, nullopt when chunked) and its pace
  // count from now.
  void beginBody(std::optional<size_t> length);
  // The request has been read whole and is being answered.
  void beginAnswer();
  // beginAnswer() for the connection served on the calling thread, if any.
  static void beginAnswerHere();
  // True once a read failed because the head or the body took too long.
  bool expired() const { return expired_; }
  // The connection carries no further request: it is closed once the current answer is sent.
  void finish() { finished_ = true; }

  Phase phase() const { return phase_; }
  // True when closing the connection would cut off no request the server could answer now.
  // Called from other threads.
  bool mayBeClosedForRoom() const;
  // True while the connection waits for its next request, the last one answered.
  bool idle() const { return phase_ == Phase::Waiting; }
  // True once the connection carries no further request.
  bool finished() const { return finished_; }
  // When the connection's thread took it, or when its last answer was sent.
  Clock::time_point heldSince() const { return Clock::time_point(Clock::duration(heldSince_)); }
  int fd() const { return fd_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

 private:
  // Waits until a byte can be read; false when the read time-out or the phase's bound passes
  // first (the latter marks the connection expired).
  bool waitReadable();
  // When the current phase's bound passes if nothing more arrives (max() when it has none).
  Clock::time_point phaseEnd() const;
  // Notes what bytes_[from, end_) tell of the request having arrived whole.
  void look(size_t from);

  const int fd_;
  const ConnectionLimits limits_;
  std::array<char, 4096> buffer_{};
  size_t begin_ = 0;
  size_t end_ = 0;
  std::atomic<Phase> phase_{Phase::Waiting};
  std::atomic<Clock::rep> heldSince_;
  Clock::time_point headEnd_;
  Clock::time_point bodyStart_;
  size_t bodyBytes_ = 0;
  std::optional<size_t> bodyLength_;
  int headEndMatched_ = 0;  // bytes of "\r\n\r\n" seen at the end of what arrived
  std::atomic<bool> whole_{false};
  // An answer waits for the client to take some of what was sent before.
  mutable std::atomic<bool> answerWaits_{false};
  bool expired_ = false;
  bool finished_ = false;
  ConnectionStream* outer_ = nullptr;
};

}  // namespace mirthly::server
