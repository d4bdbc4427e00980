#pragma once
// The app's home: $MIRTHLY_HOME, default ~/.local/share/<the bundle's name in lower case>, with
// Documents, Library/Caches, Library/Preferences and tmp created (0700) on demand.

#include <filesystem>

namespace kit::paths {

std::filesystem::path home();
// Overrides the home (tests, the shell's --home); an empty path goes back to the environment.
void setHome(const std::filesystem::path& home);
std::filesystem::path documents();
std::filesystem::path caches();
std::filesystem::path preferences();
std::filesystem::path tmp();

}  // namespace kit::paths
