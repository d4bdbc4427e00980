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

// What tells one version of a file from another without reading it: a replaced file is another
// device or inode, a rewritten one has another size or time (to the nanosecond).
struct FileState {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  bool operator==(const FileState&) const = default;
};
// The state of a regular file; nullopt when it is missing or not a regular file.
std::optional<FileState> stateOf(const std::filesystem::path& path);
// Whether `state` can tell the next write from this one. File times come from a clock that moves
// in ticks of a few milliseconds, so a file written again at the same size in the tick it was
// last written in keeps its state: only a file last written two seconds ago or more is settled.
// A cache keyed by a file's state remembers unsettled files not at all.
bool settled(const FileState& state);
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

// Removes what atomic writes that never finished (the process died between making the temporary
// file and renaming it) left below `folder`: regular files named like writeAtomically's
// temporary files, ".NAME.XXXXXX". They are never the newest good copy of anything and may hold
// what the member has since removed. The atomic writes of this process under way keep theirs, so
// it may run beside them, on any thread. Returns how many were removed.
size_t removeLeftoverTemporaryFiles(const std::filesystem::path& folder);

// Appends `line` and its newline to the file at `path` (made when missing) in one write, so that
// a crash or a full disk leaves the record whole or absent, never cut. A file whose end is a cut
// line (a crash in an earlier append) is first cut back to its last newline, so the new record
// starts a line of its own instead of joining the broken one; a write that could not put the
// whole line down is undone. `line` holds no newline. Appends within the process go one at a
// time. False with `error` set on failure.
bool appendLine(const std::filesystem::path& path, std::string_view line,
                std::string* error = nullptr);

}  // namespace kit::files
