/*
 * Drives every connection from one background thread. The constructor connects each client and
 * sends its start; then beat() wakes on the pace, drains or checks each socket without blocking
 * and sends one piece. A connection found closed is recorded in ended_, closed, and reconnected
 * when asked. The mutex guards the clients, the ended record and the stop flag, so open() and
 * ended() can be called from the test thread while beats run.
 */
#include "TricklingClients.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ServerTestSupport.h"

namespace mirthly::server::testing {

TricklingClients::Pace TricklingClients::head() {
  return {"GET /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", "X",
          std::chrono::milliseconds(150)};
}

// The head already counts pid=1 (5 bytes) toward length, and each piece adds 150, so a length of
// 3005 is complete after 20 pieces, about 2 s.
TricklingClients::Pace TricklingClients::body(size_t length) {
  return {
      "POST /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
          std::to_string(length) + "\r\n\r\npid=1",
      "&" + std::string(149, 'a'), std::chrono::milliseconds(100)};
}

namespace {

const char* const kParagraphRequest =
    "POST /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 5\r\n\r\npid=1";

std::string repeated(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace

TricklingClients::Pace TricklingClients::keptAlive() {
  // Start and piece are the same whole request, so each beat asks once more on the kept
  // connection.
  return {kParagraphRequest, kParagraphRequest, std::chrono::seconds(4)};
}

TricklingClients::Pace TricklingClients::pipeliningNonReader() {
  // A clip of the sample content (some 40 KB): the answers to the first requests fill the
  // socket's buffers long before the last is answered.
  const std::string clip = "GET /video/clip/3001.webm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Sixty-four requests go out at once, and reads is false, so their answers pile up unread.
  return {repeated(clip, 64), clip, std::chrono::seconds(1), /*reads=*/false,
          /*receiveBuffer=*/1};
}

TricklingClients::TricklingClients(int port, size_t count, Pace pace, bool connectAgain)
    : port_(port), pace_(std::move(pace)), connectAgain_(connectAgain) {
  {
    std::lock_guard lock(mutex_);
    clients_.resize(count);
    // Clients whose connect fails stay at fd -1; the beat skips them, and open() counts only the
    // connected ones.
    for (Client& client : clients_) connect(client);
  }
  // The thread starts only after every client exists, so beat never sees a half-filled list.
  thread_ = std::thread([this] { beat(); });
}

TricklingClients::~TricklingClients() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Joined before any socket is closed, so the beat never uses a descriptor that is being closed.
  thread_.join();
  for (Client& client : clients_) {
    if (client.fd >= 0) close(client.fd);
  }
}

bool TricklingClients::connect(Client& client) {
  client.fd = connectTo(port_, pace_.receiveBuffer);
  client.started = Clock::now();
  client.answer.clear();
  if (client.fd >= 0 && !sendAll(client.fd, pace_.start)) {
    close(client.fd);
    client.fd = -1;
  }
  return client.fd >= 0;
}

size_t TricklingClients::open() const {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const Client& client : clients_) count += client.fd >= 0;
  return count;
}

std::vector<TricklingClients::Ended> TricklingClients::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

void TricklingClients::beat() {
  auto next = Clock::now();
  for (;;) {
    next += pace_.every;
    // Sleeps without the lock, so open() and ended() are not blocked between beats.
    std::this_thread::sleep_until(next);
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    for (Client& client : clients_) {
      if (client.fd < 0) continue;
      // What the server sent, and whether it has closed the connection.
      bool closed = false;
      char buffer[4096];
      while (pace_.reads) {
        const ssize_t n = recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
          // Only the first kAnswerKept bytes are stored; the rest is read and dropped so that the
          // socket keeps draining.
          const size_t room = kAnswerKept - std::min(kAnswerKept, client.answer.size());
          client.answer.append(buffer, std::min(room, static_cast<size_t>(n)));
          continue;
        }
        // Zero is an orderly close, and any error other than would-block or an interrupt also
        // counts as closed.
        closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        break;
      }
      if (!pace_.reads) {
        pollfd state{client.fd, POLLRDHUP, 0};
        closed = poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR));
      }
      // A send that would block is not a close: the piece is simply skipped this beat.
      if (!closed && send(client.fd, pace_.piece.data(), pace_.piece.size(),
                          MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        closed = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
      }
      if (!closed) continue;
      ended_.push_back({Clock::now() - client.started, client.answer});
      close(client.fd);
      client.fd = -1;
      // A failed reconnect leaves fd at -1, so that client drops out of the crowd.
      if (connectAgain_) connect(client);
    }
    // A beat that fell behind (a loaded machine) starts again from now rather than rushing.
    if (Clock::now() > next + pace_.every) next = Clock::now();
  }
}

}  // namespace mirthly::server::testing
