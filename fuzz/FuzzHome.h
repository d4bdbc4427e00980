#pragma once
// The app home of a fuzz target, in memory: a folder in /dev/shm (the temporary folder where
// there is none), made once per process and removed at exit. Settings write through to their
// file on every change; on a memory file system that costs no disk flush, so targets that store
// what they read still make thousands of runs a second.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"

namespace fuzzing {

// A new folder in memory, removed at exit.
inline std::filesystem::path memoryFolder(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / ("mirthly-" + name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  static std::vector<std::string>* folders = [] {
    auto* list = new std::vector<std::string>;
    std::atexit([] {
      for (const std::string& folder : *folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
    });
    return list;
  }();
  folders->push_back(pattern);
  return pattern;
}

// Makes a memory folder the app's home (and the standard settings read from it), once.
inline const std::filesystem::path& useMemoryHome() {
  static const std::filesystem::path home = [] {
    const std::filesystem::path folder = memoryFolder("fuzz-home");
    kit::paths::setHome(folder);
    kit::UserDefaults::resetStandardForTesting();
    return folder;
  }();
  return home;
}

}  // namespace fuzzing
