#pragma once
// Hands http(s) addresses to the desktop's browser (xdg-open). The address goes to the browser
// as one argument of its own, never through a shell, so nothing in it can run a command.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirthly::shell {

class BrowserOpener {
 public:
  // Starts the program with these arguments (argv[0] included); false when it could not start.
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

  BrowserOpener();
  explicit BrowserOpener(Launcher launcher) : launcher_(std::move(launcher)) {}

  // True when `url` was handed over. Addresses that are not http(s), or that hold blanks or
  // control characters, are refused.
  bool open(const std::string& url) const;

  static bool isWebAddress(std::string_view url);
  // posix_spawnp of argv[0], reaped on a thread of its own.
  static bool spawn(const std::vector<std::string>& argv);

 private:
  Launcher launcher_;
};

}  // namespace mirthly::shell
