// Any bytes as what a client sends the demo server on a connection of its own, then one more
// request on the same connection, its sending side then closed: request heads, bodies declared,
// chunked or neither, several requests in a row, all read through the server's connection
// stream (its head and body bounds, the blank line it looks for) and the HTTP library. Whatever
// arrives, the server answers in HTTP or says nothing, closes the connection, and still answers
// the next client. It never answers out of turn: no more answers than requests were sent (a head
// it cannot read gets one answer, the connection's last, since what follows such a head is no
// request of its own), and nothing after an answer that closes the connection.
// Test-control paths are left out: a fuzzed command could hold every later request.
// libFuzzer flags: -detect_leaks=0

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DemoServerSession.h"
#include "server/DemoServer.h"

namespace {

constexpr char kNext[] = "GET /update/ios/versioninfo.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
// Answers beyond this are read but not kept (a few hundred pipelined clips).
constexpr std::size_t kAnswersKept = std::size_t{16} << 20;

int connectTo(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    __builtin_trap();
  }
  return fd;
}

// Everything the server sends until it closes the connection (the first kAnswersKept bytes);
// `whole` tells whether all of it was kept.
std::string receiveAll(int fd, bool& whole) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  std::string received;
  whole = true;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left.count() > 0 ? left.count() : 0));
    // libFuzzer's alarm (its time-out check) interrupts the wait: that is no answer.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) __builtin_trap();  // the connection was held open
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (received.size() < kAnswersKept) {
      received.append(buffer, static_cast<std::size_t>(n));
    } else {
      whole = false;
    }
  }
  return received;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The value of header `name` (as the server spells it) in `head`, or "".
std::string headerOf(const std::string& head, const std::string& name) {
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 4;
  return head.substr(start, head.find("\r\n", start) - start);
}

// The answers one after another: each well formed, none after one that closes the connection,
// no more than the requests `sent` could hold. Traps otherwise.
void checkAnswers(const std::string& answers, const std::string& sent) {
  // A request the server reads has a request line naming its version; one refusal may end
  // the connection besides.
  const std::size_t most = occurrences(sent, "HTTP/1.") + 1;
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < answers.size()) {
    if (answers.compare(at, 9, "HTTP/1.1 ") != 0) __builtin_trap();
    const std::size_t headEnd = answers.find("\r\n\r\n", at);
    if (headEnd == std::string::npos) __builtin_trap();
    const std::string head = answers.substr(at, headEnd + 2 - at);
    const int status = std::atoi(head.c_str() + 9);
    at = headEnd + 4;
    if (status >= 100 && status < 200) continue;  // "100 Continue" before the final answer
    if (++count > most) __builtin_trap();         // an answer to no request
    if (headerOf(head, "Transfer-Encoding") == "chunked") {
      for (;;) {
        const std::size_t lineEnd = answers.find("\r\n", at);
        if (lineEnd == std::string::npos) return;  // cut off (the server gave up on the client)
        const std::size_t chunk = std::strtoull(answers.c_str() + at, nullptr, 16);
        at = lineEnd + 2 + chunk + 2;
        if (chunk == 0) break;
      }
    } else {
      at += std::strtoull(headerOf(head, "Content-Length").c_str(), nullptr, 10);
    }
    // An answer that closes the connection is its last.
    if (headerOf(head, "Connection") == "close" && at < answers.size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fuzzed(reinterpret_cast<const char*>(data), size);
  if (fuzzed.find("/__") != std::string::npos) return 0;
  const std::string sent = fuzzed + kNext;
  auto& session = fuzzing::DemoServerSession::next();
  const int fd = connectTo(session.server().port());
  // Sent beside the reading below would need a thread; a small input fits the socket buffers.
  send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  bool whole = false;
  const std::string answers = receiveAll(fd, whole);
  close(fd);
  if (!answers.empty() && answers.rfind("HTTP/1.1 ", 0) != 0) __builtin_trap();
  // Answers to HEAD declare the length of a body they do not carry: they cannot be told apart.
  if (whole && fuzzed.find("HEAD") == std::string::npos) checkAnswers(answers, sent);
  if (!session.get("/update/ios/versioninfo.json")) __builtin_trap();  // the server went away
  return 0;
}
