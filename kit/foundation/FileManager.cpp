#include "kit/foundation/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace kit::files {

namespace fs = std::filesystem;

namespace {

void report(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
}

std::string describeErrno(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

bool writeAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool isDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::optional<std::uintmax_t> size(const fs::path& path) {
  std::error_code ec;
  const auto bytes = fs::file_size(path, ec);
  if (ec) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<FileState> stateOf(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return FileState{status.st_dev,         status.st_ino,          status.st_size,
                   status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec,
                   status.st_ctim.tv_nsec};
}

bool settled(const FileState& state) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - state.modifiedSeconds >= 2;
}

std::vector<fs::path> subpaths(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    return found;
  }
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) {
      break;
    }
    found.push_back(it->path().lexically_relative(folder));
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool remove(const fs::path& path, std::string* error) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) {
    report(error, "no such file: " + path.string());
    return false;
  }
  fs::remove_all(path, ec);
  if (ec) {
    report(error, "cannot remove " + path.string() + ": " + ec.message());
    return false;
  }
  return true;
}

bool createDirectories(const fs::path& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec || !fs::is_directory(path, ec)) {
    report(error, "cannot create " + path.string() + (ec ? ": " + ec.message() : std::string()));
    return false;
  }
  return true;
}

std::optional<std::string> readBytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::nullopt;
  }
  return bytes;
}

bool writeAtomically(const fs::path& path, std::string_view bytes, fs::perms mode,
                     std::string* error) {
  if (path.filename().empty()) {
    report(error, "not a file path: " + path.string());
    return false;
  }
  // The temporary file sits beside the target so that the rename stays on one file system.
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    report(error, describeErrno("cannot create a file beside", path));
    return false;
  }
  const bool written = writeAll(fd, bytes) &&
                       ::fchmod(fd, static_cast<mode_t>(mode) & 07777) == 0 && ::fsync(fd) == 0;
  const int savedErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    errno = written ? errno : savedErrno;
    report(error, describeErrno("cannot write", path));
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    report(error, describeErrno("cannot replace", path));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace kit::files
