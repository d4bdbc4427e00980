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
#include <mutex>
#include <set>

#include "kit/foundation/WriteCheck.h"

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
    const ssize_t n = checkedWrite(fd, bytes.data() + written, bytes.size() - written);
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

// The length of the file's whole lines: up to and with its last newline, 0 when it has none.
std::optional<off_t> wholeLinesLength(int fd, off_t size) {
  char buffer[4096];
  off_t end = size;
  // The last byte alone first: almost always it is the newline of the last append.
  off_t chunk = 1;
  while (end > 0) {
    const off_t start = std::max<off_t>(0, end - chunk);
    const auto wanted = static_cast<size_t>(end - start);
    ssize_t n = 0;
    do {
      n = ::pread(fd, buffer, wanted, start);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(wanted)) {
      return std::nullopt;
    }
    for (ssize_t i = n; i-- > 0;) {
      if (buffer[i] == '\n') {
        return start + i + 1;
      }
    }
    end = start;
    chunk = sizeof buffer;
  }
  return 0;
}

// ".NAME.XXXXXX": the name writeAtomically gives its temporary file (mkstemp fills the six
// places with letters and digits).
bool isTemporaryFileName(const std::string& name) {
  constexpr size_t kSuffix = 7;  // ".XXXXXX"
  if (name.size() < 2 + kSuffix || name[0] != '.' || name[name.size() - kSuffix] != '.') {
    return false;
  }
  return std::all_of(name.end() - (kSuffix - 1), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// The names of the temporary files this process's atomic writes are writing now. The sweep of
// left-overs may run beside them (it runs after launch, off the main thread), and leaves these
// alone: a file's name is taken and recorded, and a left-over checked and removed, under one lock.
struct Temporaries {
  std::mutex mutex;
  std::set<std::string> writing;
};

Temporaries& temporaries() {
  static auto* instance = new Temporaries();  // never destroyed: writes may run while exiting
  return *instance;
}

// Makes the temporary file of `pattern` (mkstemp's "XXXXXX" filled in place) and records its name
// until the object goes.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string& pattern) {
    Temporaries& t = temporaries();
    std::lock_guard lock(t.mutex);
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) return;
    name_ = fs::path(pattern).filename().string();
    t.writing.insert(name_);
  }
  ~TemporaryFile() {
    if (fd_ < 0) return;
    Temporaries& t = temporaries();
    std::lock_guard lock(t.mutex);
    t.writing.erase(name_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  int fd() const { return fd_; }

 private:
  std::string name_;
  int fd_ = -1;
};

// Removes a left-over temporary file unless an atomic write of this process is writing it.
bool removeUnlessWriting(const fs::path& path) {
  Temporaries& t = temporaries();
  std::lock_guard lock(t.mutex);
  if (t.writing.count(path.filename().string()) != 0) return false;
  return ::unlink(path.c_str()) == 0;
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
  const TemporaryFile made(temp);
  const int fd = made.fd();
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
  if (checkedRename(temp, path) != 0) {
    report(error, describeErrno("cannot replace", path));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

size_t removeLeftoverTemporaryFiles(const fs::path& folder) {
  size_t removed = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    return 0;
  }
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) {
      break;
    }
    if (!isTemporaryFileName(it->path().filename().string())) {
      continue;
    }
    std::error_code typeError;
    if (it->is_regular_file(typeError) && !it->is_symlink(typeError) &&
        removeUnlessWriting(it->path())) {
      ++removed;
    }
  }
  return removed;
}

bool appendLine(const fs::path& path, std::string_view line, std::string* error) {
  if (line.find('\n') != std::string_view::npos) {
    report(error, "a line to append holds a newline: " + path.string());
    return false;
  }
  static std::mutex appending;
  const std::lock_guard lock(appending);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    report(error, describeErrno("cannot open", path));
    return false;
  }
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  off_t end = ok ? status.st_size : 0;
  if (ok) {
    const auto whole = wholeLinesLength(fd, end);
    ok = whole && (*whole == end || ::ftruncate(fd, *whole) == 0);
    if (ok) {
      end = *whole;
    }
  }
  if (!ok) {
    report(error, describeErrno("cannot mend", path));
    ::close(fd);
    return false;
  }
  std::string bytes;
  bytes.reserve(line.size() + 1);
  bytes.append(line).push_back('\n');
  ssize_t n = 0;
  do {
    n = checkedWrite(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(bytes.size())) {
    // A full disk or a file size limit took part of the line: leave the file as it was.
    const int savedErrno = n < 0 ? errno : ENOSPC;
    if (n > 0) {
      [[maybe_unused]] const int undone = ::ftruncate(fd, end);
    }
    errno = savedErrno;
    report(error, describeErrno("cannot append to", path));
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    report(error, describeErrno("cannot append to", path));
    return false;
  }
  return true;
}

}  // namespace kit::files
