// mirthly-server: the demo content server as a program of its own.

#include <malloc.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "server/DemoServer.h"
#include "server/ServerCommandLine.h"

int main(int argc, char** argv) {
  using mirthly::server::DemoServer;
  using mirthly::server::ServerCommandLine;

  const ServerCommandLine line =
      ServerCommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::cerr << "mirthly-server: " << line.error << "\n\n" << ServerCommandLine::usage();
    return 2;
  }
  if (line.help) {
    std::cout << ServerCommandLine::usage();
    return 0;
  }

  // Each connection has a thread, and glibc gives threads malloc pools of their own (up to eight
  // a core) that keep what they once held: a burst of concurrent requests with 10 MiB forms left
  // some 20 MiB in each of dozens of pools, gigabytes in all, for the rest of the run. With a
  // few pools, and what a large request freed handed back when it ends (DemoServer), the
  // process stays at what it uses.
  mallopt(M_ARENA_MAX, 4);

  // Wait for Ctrl-C or a termination request with the signals blocked in every thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  mirthly::server::DemoServerOptions options;
  options.port = line.port;
  DemoServer server(options);
  if (!server.start()) {
    std::cerr << "mirthly-server: cannot listen on port " << line.port << "\n";
    return 1;
  }
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  return 0;
}
