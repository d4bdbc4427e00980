/*
 * Formats each message as a local-time timestamp with milliseconds, the level name and the text.
 * Under one mutex, it echoes the line to stderr and appends it to Logs/mirthly.log in the caches
 * folder. The level threshold and the stderr switch are atomics, which a shared-state reset puts
 * back to Debug and on. The file is opened, appended and closed for every line, so no descriptor
 * is held between calls.
 */
#include "kit/foundation/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "kit/foundation/Paths.h"
#include "kit/foundation/SharedState.h"

namespace kit::log {

namespace {

std::atomic<Level> minimumLevel{Level::Debug};
std::atomic<bool> echoToStderr{true};

// Registered during static initialisation, so a shared-state reset restores the defaults: every
// level logged, echo on.
[[maybe_unused]] const bool registered = SharedState::registerReset("log", [] {
  minimumLevel = Level::Debug;
  echoToStderr = true;
});

// A function-local static, so the mutex is built on first use even when logging starts from
// another static initialiser.
std::mutex& writeMutex() {
  static std::mutex mutex;
  return mutex;
}

const char* levelName(Level level) {
  switch (level) {
    case Level::Debug:
      return "DEBUG";
    case Level::Info:
      return "INFO";
    case Level::Warning:
      return "WARNING";
    case Level::Error:
      return "ERROR";
  }
  return "?";
}

std::string timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Keeps only the sub-second part: 12345 ms since the epoch gives 345, printed as .345.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  ::localtime_r(&seconds, &parts);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<long long>(millis));
  return buffer;
}

void appendToFile(const std::string& line) {
  const std::filesystem::path folder = paths::caches() / "Logs";
  ::mkdir(folder.c_str(), 0700);  // already there on every call but the first
  // Owner-only: the log names members and addresses even though it never holds secrets.
  const int fd =
      ::open((folder / "mirthly.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    return;
  }
  size_t written = 0;
  // write may take only part of the line, so this loops until all of it is out. It gives up on an
  // error or a zero-byte write rather than spinning.
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n <= 0) {
      break;
    }
    written += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace

void setMinimumLevel(Level level) { minimumLevel = level; }

void setEchoToStderr(bool echo) { echoToStderr = echo; }

void write(Level level, std::string_view message) {
  // Relies on the enum order Debug < Info < Warning < Error: with the minimum at Warning (2), an
  // Info (1) message is dropped before any formatting.
  if (static_cast<int>(level) < static_cast<int>(minimumLevel.load())) {
    return;
  }
  std::string line = timestamp() + " [" + levelName(level) + "] ";
  line.append(message);
  line.push_back('\n');
  // The lock keeps lines from different threads whole and in the same order on stderr and in the
  // file.
  std::lock_guard<std::mutex> lock(writeMutex());
  if (echoToStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  appendToFile(line);
}

}  // namespace kit::log
