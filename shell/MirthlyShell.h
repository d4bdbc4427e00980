#pragma once
// The `mirthly` program: reads the flags and the configuration, prepares the app's home, screen
// and network, starts the demo content server when no API host is named, runs the application
// with its delegate, then shows it in a desktop window or runs a headless tour.

#include <functional>
#include <string>
#include <vector>

namespace mirthly::shell {

class MirthlyShell {
 public:
  using Console = std::function<void(const std::string& line)>;

  // Runs the program with `arguments` (without the program name); returns its exit code.
  // Normal output goes to `out`, problems to `err`.
  static int run(const std::vector<std::string>& arguments, const Console& out, const Console& err);

  // How long the program waits at its end for work still on other threads.
  static constexpr double kShutdownWaitSeconds = 5;
};

}  // namespace mirthly::shell
