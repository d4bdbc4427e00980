#include "shell/BrowserOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "kit/foundation/Log.h"

extern char** environ;

namespace mirthly::shell {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

BrowserOpener::BrowserOpener() : launcher_(&BrowserOpener::spawn) {}

bool BrowserOpener::isWebAddress(std::string_view url) {
  size_t hostStart = 0;
  if (startsWithNoCase(url, "http://")) {
    hostStart = 7;
  } else if (startsWithNoCase(url, "https://")) {
    hostStart = 8;
  } else {
    return false;
  }
  if (url.size() == hostStart) return false;
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

bool BrowserOpener::open(const std::string& url) const {
  if (!isWebAddress(url)) return false;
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
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace mirthly::shell
