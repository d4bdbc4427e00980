#pragma once
// Real peers on the loopback interface for network tests: a cpp-httplib server on a free port,
// a port where nothing listens, a listener that accepts connections and never answers, a peer
// that keeps each request's bytes as they came over the wire, and a keep-alive peer that drops
// connections after reading a request.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/testing/LoopbackSocket.h"

namespace kit::testing {

class LoopbackServer {
 public:
  LoopbackServer() {
    server_.set_tcp_nodelay(true);
    // One request per connection: otherwise stop() waits out the keep-alive of idle connections.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
  }
  ~LoopbackServer() { stop(); }

  httplib::Server& routes() { return server_; }
  void start() {
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The socket already listens (bind_to_any_port); wait until the accept loop runs too.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// A socket bound to 127.0.0.1 on a free port; `listen` makes it a silent peer (the kernel
// completes connections, nobody ever answers), otherwise closing it leaves a closed port.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(bool listen) {
    fd_ = bindLoopbackSocket(port_);
    EXPECT_GE(fd_, 0) << "no loopback socket";
    if (listen) ::listen(fd_, 8);
  }
  ~LoopbackSocket() { close(); }
  int fd() const { return fd_; }
  // Wakes a thread blocked accepting on it (the socket stays open until closed).
  void shutDown() { ::shutdown(fd_, SHUT_RDWR); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Answers every connection with `answer` (by default an empty 200) after reading its head
// (request line and headers), which it keeps as it came, so a test sees exactly what was sent.
class RecordingPeer {
 public:
  explicit RecordingPeer(
      std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
      : socket_(/*listen=*/true), answer_(std::move(answer)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~RecordingPeer() {
    socket_.shutDown();  // ends the accept below
    thread_.join();
  }
  RecordingPeer(const RecordingPeer&) = delete;
  RecordingPeer& operator=(const RecordingPeer&) = delete;

  std::string url(const std::string& path) const { return socket_.url(path); }
  std::vector<std::string> heads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
  }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(socket_.fd(), nullptr, nullptr);
      if (connection < 0) return;
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        heads_.push_back(head);
      }
      (void)::send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      ::close(connection);
    }
  }

  LoopbackSocket socket_;
  const std::string answer_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
};

// An HTTP/1.1 peer that keeps connections alive and drops them the way servers and proxies do:
// it answers the first request of a connection with a small JSON object and keeps the
// connection, but a later request on a kept connection, and any request to `dropPath`, is read
// whole and then the connection is closed without an answer. Counts the requests it read, by
// path.
class DroppingPeer {
 public:
  explicit DroppingPeer(std::string dropPath) : dropPath_(std::move(dropPath)) {
    fd_ = bindLoopbackSocket(port_);
    EXPECT_GE(fd_, 0) << "no loopback socket";
    ::listen(fd_, 8);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~DroppingPeer() {
    stop_ = true;
    acceptor_.join();
    for (auto& connection : connections_) connection.join();
    ::close(fd_);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int received(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = received_.find(path);
    return it == received_.end() ? 0 : it->second;
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd listening{fd_, POLLIN, 0};
      if (::poll(&listening, 1, 20) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client >= 0) connections_.emplace_back([this, client] { serve(client); });
    }
  }

  // Reads one whole request (head and Content-Length body); its path, or "" when the connection
  // ended first.
  std::string readRequest(int client, std::string& pending) {
    auto fill = [&] {
      char buffer[4096];
      while (!stop_) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 20) == 0) continue;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
        return true;
      }
      return false;
    };
    size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return "";
    }
    const std::string head = pending.substr(0, headEnd);
    size_t bodyLength = 0;
    const size_t field = head.find("Content-Length: ");
    if (field != std::string::npos)
      bodyLength = std::strtoul(head.c_str() + field + 16, nullptr, 10);
    while (pending.size() < headEnd + 4 + bodyLength) {
      if (!fill()) return "";
    }
    pending.erase(0, headEnd + 4 + bodyLength);
    const size_t start = head.find(' ') + 1;
    return head.substr(start, head.find(' ', start) - start);
  }

  void serve(int client) {
    std::string pending;
    for (int served = 0;; ++served) {
      const std::string path = readRequest(client, pending);
      if (path.empty()) break;
      {
        std::lock_guard lock(mutex_);
        ++received_[path];
      }
      if (served > 0 || path == dropPath_) break;
      const std::string body = "{\"Status\":\"y\"}";
      const std::string reply =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
          "Content-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body;
      ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    ::close(client);
  }

  std::string dropPath_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // the acceptor's until it is joined
  mutable std::mutex mutex_;
  std::map<std::string, int> received_;
};

// Turns the main loop until `done` (work posted from the network thread), at most `seconds`.
inline bool waitFor(const std::function<bool()>& done, double seconds = 60.0) {
  return RunLoop::main().runUntil(done, seconds);
}

}  // namespace kit::testing
