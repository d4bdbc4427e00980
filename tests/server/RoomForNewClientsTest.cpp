// Which connections the server closes when every thread is taken and a new client waits: kept
// connections idle since their answer before any whose request has begun, and among them those
// held longest first.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ServerTestSupport.h"
#include "server/WorkerPool.h"

namespace mirthly::server::testing {
namespace {

// True once the server has closed `fd` (read nothing of it).
bool closedByServer(int fd) {
  pollfd state{fd, POLLRDHUP, 0};
  return poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Reads one answer of "/paragraph" (a JSON body of known length) from a kept connection.
bool answerArrives(int fd) {
  std::string received;
  char buffer[4096];
  while (received.find("\r\n\r\n") == std::string::npos ||
         received.find("Content-Length: ") == std::string::npos) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received.append(buffer, static_cast<size_t>(n));
  }
  const size_t head = received.find("\r\n\r\n") + 4;
  const size_t length = std::stoul(received.substr(received.find("Content-Length: ") + 16, 12));
  while (received.size() < head + length) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received.append(buffer, static_cast<size_t>(n));
  }
  return received.size() == head + length && received.rfind("HTTP/1.1 200", 0) == 0;
}

TEST(RoomForNewClientsTest, IdleKeptConnectionsGoFirstThenThoseHeldLongest) {
  // Nothing ends a connection on its own within the test: only making room does.
  DemoServerOptions options;
  options.console = nullptr;
  options.connectionThreads = WorkerPool::kMinThreads;
  options.limits.headTime = std::chrono::hours(1);
  options.limits.readTimeout = std::chrono::hours(1);
  options.limits.keepAliveTimeout = std::chrono::hours(1);
  DemoServer server(options);
  ASSERT_TRUE(server.start());

  // Half the threads: heads begun before any kept connection was answered, so they have held
  // their threads longest.
  constexpr size_t kHalf = WorkerPool::kMinThreads / 2;
  std::vector<int> begun;
  for (size_t i = 0; i < kHalf; ++i) {
    begun.push_back(connectTo(server.port()));
    ASSERT_GE(begun.back(), 0);
    ASSERT_TRUE(sendAll(begun.back(), "GET /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
  }
  // Taken by their threads before this answer (the queue is served in order).
  ASSERT_EQ(ApiClient(server.port()).post("/paragraph")["Status"], "y");
  // The other half: kept connections, each answered after the one before, then idle.
  std::vector<int> kept;
  for (size_t i = 0; i < kHalf; ++i) {
    kept.push_back(connectTo(server.port()));
    ASSERT_GE(kept.back(), 0);
    ASSERT_TRUE(sendAll(kept.back(),
                        "POST /paragraph HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n"
                        "Content-Length: 5\r\n\r\npid=1"));
    ASSERT_TRUE(answerArrives(kept.back()));
  }

  // Every thread is taken: a new client is answered once room is made.
  ApiClient newcomer(server.port());
  newcomer.setReadTimeout(std::chrono::minutes(1));
  EXPECT_EQ(newcomer.post("/paragraph")["Status"], "y");

  // The kept connections closed are the oldest ones (the server may have closed more than one
  // before a freed thread took the newcomer), and no begun head went while one was left.
  std::vector<bool> keptClosed;
  for (int fd : kept) keptClosed.push_back(closedByServer(fd));
  EXPECT_TRUE(keptClosed.front()) << "the longest idle connection was left open";
  for (size_t i = 1; i < kHalf; ++i) {
    EXPECT_TRUE(!keptClosed[i] || keptClosed[i - 1])
        << "kept connection " << i << " was closed before one idle longer";
  }
  if (!keptClosed.back()) {
    for (int fd : begun) EXPECT_FALSE(closedByServer(fd)) << "a begun head closed first";
  }
  for (int fd : begun) close(fd);
  for (int fd : kept) close(fd);
}

}  // namespace
}  // namespace mirthly::server::testing
