#include "TricklingClients.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "ServerTestSupport.h"

namespace mirthly::server::testing {

TricklingClients::Pace TricklingClients::head() {
  return {"GET /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", "X",
          std::chrono::milliseconds(150)};
}

TricklingClients::Pace TricklingClients::body(size_t length) {
  return {
      "POST /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
          std::to_string(length) + "\r\n\r\npid=1",
      "&" + std::string(149, 'a'), std::chrono::milliseconds(100)};
}

TricklingClients::TricklingClients(int port, size_t count, Pace pace, bool connectAgain)
    : port_(port), pace_(std::move(pace)), connectAgain_(connectAgain) {
  {
    std::lock_guard lock(mutex_);
    clients_.resize(count);
    for (Client& client : clients_) connect(client);
  }
  thread_ = std::thread([this] { beat(); });
}

TricklingClients::~TricklingClients() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  thread_.join();
  for (Client& client : clients_) {
    if (client.fd >= 0) close(client.fd);
  }
}

bool TricklingClients::connect(Client& client) {
  client.fd = connectTo(port_);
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
    std::this_thread::sleep_until(next);
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    for (Client& client : clients_) {
      if (client.fd < 0) continue;
      // What the server sent, and whether it has closed the connection.
      bool closed = false;
      char buffer[4096];
      for (;;) {
        const ssize_t n = recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
          client.answer.append(buffer, static_cast<size_t>(n));
          continue;
        }
        closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        break;
      }
      if (!closed && send(client.fd, pace_.piece.data(), pace_.piece.size(),
                          MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        closed = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
      }
      if (!closed) continue;
      ended_.push_back({Clock::now() - client.started, client.answer});
      close(client.fd);
      client.fd = -1;
      if (connectAgain_) connect(client);
    }
    // A beat that fell behind (a loaded machine) starts again from now rather than rushing.
    if (Clock::now() > next + pace_.every) next = Clock::now();
  }
}

}  // namespace mirthly::server::testing
