#include "kit/foundation/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "kit/foundation/Bundle.h"
#include "kit/foundation/SharedState.h"

namespace kit::paths {

namespace {

std::mutex& overrideMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& overrideSlot() {
  static std::filesystem::path path;
  return path;
}

// A fresh process has no override: the home comes from MIRTHLY_HOME or the user's home.
[[maybe_unused]] const bool registered =
    SharedState::registerReset("paths::home", [] { setHome({}); });

std::filesystem::path userHome() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return std::filesystem::temp_directory_path();
}

std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::filesystem::path absolutePath(const std::filesystem::path& path) {
  std::error_code error;
  auto result = std::filesystem::absolute(path, error);
  return error ? path : result;
}

// Creates every missing folder of `folder` owner-only; folders already there keep their mode.
std::filesystem::path ensureFolder(const std::filesystem::path& folder) {
  // Nearly always there already, or only its last part missing: one call then (the app asks for
  // its folders on every request and file write).
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return folder;
  std::filesystem::path partial;
  for (const auto& piece : folder) {
    partial /= piece;
    if (partial == partial.root_path()) {
      continue;
    }
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      break;  // the caller's file operation reports the failure
    }
  }
  return folder;
}

}  // namespace

std::filesystem::path home() {
  {
    std::lock_guard<std::mutex> lock(overrideMutex());
    if (!overrideSlot().empty()) {
      return overrideSlot();
    }
  }
  if (const char* configured = std::getenv("MIRTHLY_HOME");
      configured != nullptr && *configured != '\0') {
    return absolutePath(configured);
  }
  return userHome() / ".local" / "share" / lowered(Bundle::main().name());
}

void setHome(const std::filesystem::path& home) {
  std::lock_guard<std::mutex> lock(overrideMutex());
  overrideSlot() = home.empty() ? home : absolutePath(home);
}

std::filesystem::path documents() { return ensureFolder(home() / "Documents"); }

std::filesystem::path caches() { return ensureFolder(home() / "Library" / "Caches"); }

std::filesystem::path preferences() { return ensureFolder(home() / "Library" / "Preferences"); }

std::filesystem::path tmp() { return ensureFolder(home() / "tmp"); }

}  // namespace kit::paths
