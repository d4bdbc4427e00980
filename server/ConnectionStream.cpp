#include "server/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirthly::server {

namespace {

using Clock = ConnectionStream::Clock;

thread_local ConnectionStream* currentStream = nullptr;

// Polls `fd` for `events` until `until`; true when one of them (or a hang-up) came.
bool pollUntil(int fd, short events, Clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    pollfd wait{fd, events, 0};
    const int ready = poll(&wait, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

void describe(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, const ConnectionLimits& limits)
    : fd_(fd), limits_(limits), heldSince_(Clock::now().time_since_epoch().count()) {
  outer_ = currentStream;
  currentStream = this;
}

ConnectionStream::~ConnectionStream() { currentStream = outer_; }

ConnectionStream* ConnectionStream::current() { return currentStream; }

bool ConnectionStream::waitForRequest() {
  if (expired_ || finished_) return false;
  heldSince_ = Clock::now().time_since_epoch().count();
  // Bytes of the next request may have come with the last one; until they do, the connection is
  // idle, its last request answered and the next not begun.
  if (begin_ == end_) {
    phase_ = Phase::Waiting;
    whole_ = false;
    if (!pollUntil(fd_, POLLIN, Clock::now() + limits_.keepAliveTimeout)) return false;
  }
  headEnd_ = Clock::now() + limits_.headTime;
  headEndMatched_ = 0;
  phase_ = Phase::Head;
  look(begin_);
  return true;
}

void ConnectionStream::beginBody(std::optional<size_t> length) {
  bodyStart_ = Clock::now();
  bodyBytes_ = 0;
  bodyLength_ = length;
  phase_ = Phase::Body;
  look(begin_);
}

void ConnectionStream::look(size_t from) {
  // whole_ is set, never cleared on the way, so that a request already whole never looks
  // otherwise to the server seeking room.
  if (phase_ == Phase::Head) {
    static constexpr char kHeadEnd[] = "\r\n\r\n";
    for (size_t i = from; i < end_ && headEndMatched_ < 4; ++i) {
      if (buffer_[i] == kHeadEnd[headEndMatched_]) {
        ++headEndMatched_;
      } else {
        headEndMatched_ = buffer_[i] == '\r' ? 1 : 0;
      }
    }
    whole_ = headEndMatched_ == 4;
  } else if (phase_ == Phase::Body) {
    whole_ = bodyLength_ && bodyBytes_ + (end_ - begin_) >= *bodyLength_;
  }
}

bool ConnectionStream::mayBeClosedForRoom() const {
  // An answer the client takes nothing of: the client holds the thread, whatever it has sent.
  if (answerWaits_) return true;
  // Bytes the server has not read yet: it is behind, not the client (and a connection just
  // taken from the queue is among these until its first read).
  int unread = 0;
  if (ioctl(fd_, FIONREAD, &unread) != 0 || unread > 0) return false;
  return phase_ != Phase::Answering && !whole_;
}

void ConnectionStream::beginAnswer() { phase_ = Phase::Answering; }

void ConnectionStream::beginAnswerHere() {
  if (currentStream) currentStream->beginAnswer();
}

Clock::time_point ConnectionStream::phaseEnd() const {
  switch (phase_.load()) {
    case Phase::Head:
      return headEnd_;
    case Phase::Body: {
      // The moment the bytes so far fall behind the floor.
      const std::chrono::duration<double> earned(static_cast<double>(bodyBytes_) /
                                                 limits_.minBodyBytesPerSecond);
      return bodyStart_ + limits_.bodyGrace +
             std::chrono::duration_cast<Clock::duration>(
                 std::min(earned, std::chrono::duration<double>(24.0 * 3600)));
    }
    default:
      return Clock::time_point::max();
  }
}

bool ConnectionStream::waitReadable() {
  const auto quietEnd = Clock::now() + limits_.readTimeout;
  const auto end = phaseEnd();
  if (pollUntil(fd_, POLLIN, std::min(quietEnd, end)) && Clock::now() < end) return true;
  if (Clock::now() >= end) expired_ = true;
  return false;
}

bool ConnectionStream::is_readable() const {
  return begin_ < end_ ||
         pollUntil(fd_, POLLIN, std::min(Clock::now() + limits_.readTimeout, phaseEnd()));
}

bool ConnectionStream::is_writable() const {
  if (pollUntil(fd_, POLLOUT, Clock::now())) return true;
  answerWaits_ = true;
  const bool writable = pollUntil(fd_, POLLOUT, Clock::now() + limits_.writeTimeout);
  answerWaits_ = false;
  return writable;
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  // Bytes that arrived in time but are read after the bound count as late too: the head of a
  // request is read a byte at a time, and its bound holds for the last byte as for the first.
  if (!expired_ && Clock::now() >= phaseEnd()) expired_ = true;
  if (expired_) return -1;
  if (begin_ == end_) {
    if (!waitReadable()) return -1;
    ssize_t n = 0;
    do {
      n = recv(fd_, buffer_.data(), buffer_.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return n;
    begin_ = 0;
    end_ = static_cast<size_t>(n);
    look(0);
  }
  const size_t n = std::min(size, end_ - begin_);
  std::memcpy(ptr, buffer_.data() + begin_, n);
  begin_ += n;
  if (phase_ == Phase::Body) bodyBytes_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  const auto end = Clock::now() + limits_.writeTimeout;
  for (;;) {
    const ssize_t n = send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return n;
    if (errno == EINTR) continue;
    // The socket's buffers are full: the answer waits for the client to take some of it.
    answerWaits_ = true;
    const bool writable = pollUntil(fd_, POLLOUT, end);
    answerWaits_ = false;
    if (!writable) return -1;
  }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    describe(address, ip, port);
  }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    describe(address, ip, port);
  }
}

}  // namespace mirthly::server
