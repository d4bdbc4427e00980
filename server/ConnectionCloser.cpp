#include "server/ConnectionCloser.h"

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace mirthly::server {

namespace {

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return -1;
}

// The peer port of `fd` when it is a connected TCP socket whose local port is `serverPort`.
int peerPortOn(int fd, int serverPort) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return -1;
  sockaddr_storage local{}, peer{};
  socklen_t localLength = sizeof local, peerLength = sizeof peer;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return -1;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return -1;
  return portOf(local) == serverPort ? portOf(peer) : -1;
}

// True when `fd` is a connected TCP socket with these ports (clientPort -1: any peer).
bool isConnection(int fd, int serverPort, int clientPort) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  sockaddr_storage local{}, peer{};
  socklen_t localLength = sizeof local, peerLength = sizeof peer;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return false;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return false;
  return portOf(local) == serverPort && (clientPort < 0 || portOf(peer) == clientPort);
}

std::vector<int> openDescriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return fds;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && fd != own) fds.push_back(static_cast<int>(fd));
  }
  closedir(dir);
  return fds;
}

void shutDownMatching(int serverPort, int clientPort) {
  for (int fd : openDescriptors()) {
    // Test and shut a duplicate: should the number have been closed and reused meanwhile, the
    // duplicate names the new socket, which the test then judges on its own.
    const int copy = dup(fd);
    if (copy < 0) continue;
    if (isConnection(copy, serverPort, clientPort)) shutdown(copy, SHUT_RDWR);
    ::close(copy);
  }
}

}  // namespace

size_t ConnectionCloser::closeIdlest(int serverPort, size_t count, int minIdleMs,
                                     const std::set<int>& answering) {
  if (serverPort <= 0 || count == 0) return 0;
  // (idle milliseconds, descriptor copy) of each connection that may be closed.
  std::vector<std::pair<unsigned, int>> idle;
  for (int fd : openDescriptors()) {
    const int copy = dup(fd);
    if (copy < 0) continue;
    const int peer = peerPortOn(copy, serverPort);
    tcp_info info{};
    socklen_t length = sizeof info;
    // Bytes nobody has read yet mark a connection still waiting for a thread: it holds none,
    // and closing it would turn away a request that has arrived whole.
    int unread = 0;
    if (peer > 0 && !answering.count(peer) && ioctl(copy, FIONREAD, &unread) == 0 && unread == 0 &&
        getsockopt(copy, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
        info.tcpi_last_data_recv >= static_cast<unsigned>(minIdleMs)) {
      idle.emplace_back(info.tcpi_last_data_recv, copy);
    } else {
      ::close(copy);
    }
  }
  std::sort(idle.begin(), idle.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  size_t closed = 0;
  for (const auto& [ms, copy] : idle) {
    if (closed < count && shutdown(copy, SHUT_RDWR) == 0) ++closed;
    ::close(copy);
  }
  return closed;
}

void ConnectionCloser::close(int serverPort, int clientPort) {
  if (serverPort > 0 && clientPort > 0) shutDownMatching(serverPort, clientPort);
}

void ConnectionCloser::closeAll(int serverPort) {
  if (serverPort > 0) shutDownMatching(serverPort, -1);
}

}  // namespace mirthly::server
