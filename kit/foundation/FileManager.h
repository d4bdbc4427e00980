#pragma once
// File operations that report failure instead of throwing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::files {

bool exists(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);
// Size in bytes; nullopt when the file is missing.
std::optional<std::uintmax_t> size(const std::filesystem::path& path);
// Every path below `folder`, folders included, relative to it; empty when it is missing.
std::vector<std::filesystem::path> subpaths(const std::filesystem::path& folder);
// Removes a file or a folder with its contents; false with `error` set on failure.
bool remove(const std::filesystem::path& path, std::string* error = nullptr);
bool createDirectories(const std::filesystem::path& path, std::string* error = nullptr);

std::optional<std::string> readBytes(const std::filesystem::path& path);
// Writes to a temporary file beside `path` and renames it over, so readers see the old file or
// the new one, never half of one. `mode` sets the permission bits of the new file.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                     std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read,
                     std::string* error = nullptr);

}  // namespace kit::files
