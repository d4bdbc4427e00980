// Any bytes as what a client sends the demo server on a connection of its own, its sending side
// then closed: request heads, bodies declared, chunked or neither, several requests in a row, all
// read through the server's connection stream (its head and body bounds, the blank line it looks
// for) and the HTTP library. Whatever arrives, the server answers in HTTP or says nothing,
// closes the connection, and still answers the next client.
// Test-control paths are left out: a fuzzed command could hold every later request.
// libFuzzer flags: -detect_leaks=0

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "DemoServerSession.h"
#include "server/DemoServer.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string sent(reinterpret_cast<const char*>(data), size);
  if (sent.find("/__") != std::string::npos) return 0;
  auto& session = fuzzing::DemoServerSession::next();
  const int fd = connectTo(session.server().port());
  // Sent beside the reading below would need a thread; a small input fits the socket buffers.
  if (!sent.empty()) send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  std::string answer;
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 30'000) <= 0) __builtin_trap();  // the connection was held open
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    if (answer.size() < 16) answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  if (!answer.empty() && answer.rfind("HTTP/1.1 ", 0) != 0) __builtin_trap();
  if (!session.get("/update/ios/versioninfo.json")) __builtin_trap();  // the server went away
  return 0;
}
