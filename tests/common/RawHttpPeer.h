#pragma once
// A minimal HTTP peer on the loopback interface for tests of this folder: it accepts one
// connection at a time, keeps the request head it received and answers every request with the
// same JSON text labelled text/html, then closes the connection.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/testing/LoopbackSocket.h"

namespace mirthly::testing {

class RawHttpPeer {
 public:
  explicit RawHttpPeer(std::string answer) : answer_(std::move(answer)) {
    fd_ = kit::testing::bindLoopbackSocket(port_);
    EXPECT_GE(fd_, 0) << "no loopback socket";
    ::listen(fd_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawHttpPeer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  std::string baseAddress() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The request heads received so far (request line and headers).
  std::vector<std::string> heads() const {
    std::lock_guard lock(mutex_);
    return heads_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd listening{fd_, POLLIN, 0};
      if (::poll(&listening, 1, 20) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      std::string received;
      char buffer[4096];
      while (received.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        heads_.push_back(received.substr(0, received.find("\r\n\r\n")));
      }
      const std::string reply =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
          "Content-Length: " +
          std::to_string(answer_.size()) + "\r\nConnection: close\r\n\r\n" + answer_;
      ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  std::string answer_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
};

}  // namespace mirthly::testing
