/*
 * Opens web addresses with xdg-open through a replaceable launcher; the default launcher spawns
 * the program directly and reaps it on a detached thread.
 */
#include "shell/BrowserOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "kit/foundation/Log.h"
#include "kit/net/URLComponents.h"

extern char** environ;

namespace mirthly::shell {

BrowserOpener::BrowserOpener() : launcher_(&BrowserOpener::spawn) {}

bool BrowserOpener::isWebAddress(std::string_view url) {
  return kit::URLComponents::isWebAddress(url);
}

bool BrowserOpener::open(const std::string& url) const {
  if (!isWebAddress(url)) return false;
  // A launcher that is empty or fails is logged and reported as false.
  if (!launcher_ || !launcher_({"xdg-open", url})) {
    kit::log::warning("No desktop browser could be started (xdg-open).");
    return false;
  }
  return true;
}

bool BrowserOpener::spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawnp takes non-const char pointers. The strings in argv live until the call returns,
  // and the list ends in the null it requires.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // Waiting on a detached thread reaps the child without blocking the caller.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace mirthly::shell
