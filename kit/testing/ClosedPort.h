#pragma once
// A loopback port nobody listens on, for tests of refused connections: bound, read and closed
// again, so a connection to it is refused at once.

#include <gtest/gtest.h>
#include <unistd.h>

#include "kit/testing/LoopbackSocket.h"

namespace kit::testing {

inline int closedPort() {
  int port = 0;
  const int fd = bindLoopbackSocket(port);
  EXPECT_GE(fd, 0) << "no loopback socket";
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace kit::testing
