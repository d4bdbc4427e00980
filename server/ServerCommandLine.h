#pragma once
// The flags of the `mirthly-server` executable.

#include <string>
#include <vector>

namespace mirthly::server {

struct ServerCommandLine {
  int port = 0;       // --port N; 0 picks a free port
  bool help = false;  // --help
  std::string error;  // set when the arguments are not understood

  // Reads the arguments after the program name.
  static ServerCommandLine parse(const std::vector<std::string>& arguments);
  static std::string usage();
};

}  // namespace mirthly::server
