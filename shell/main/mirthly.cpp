// mirthly: the app in a desktop window, or headless through a tour.

#include <iostream>
#include <string>
#include <vector>

#include "shell/MirthlyShell.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return mirthly::shell::MirthlyShell::run(
      arguments, [](const std::string& line) { std::cout << line << std::endl; },
      [](const std::string& line) { std::cerr << line << std::endl; });
}
