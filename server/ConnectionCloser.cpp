#include "server/ConnectionCloser.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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

void ConnectionCloser::close(int serverPort, int clientPort) {
  if (serverPort > 0 && clientPort > 0) shutDownMatching(serverPort, clientPort);
}

void ConnectionCloser::closeAll(int serverPort) {
  if (serverPort > 0) shutDownMatching(serverPort, -1);
}

}  // namespace mirthly::server
