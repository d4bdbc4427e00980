#pragma once
// The request log that tests read with "GET /__log": method, path, target, form fields,
// uploaded parts, headers and the signed-in member of each request, oldest first.
//
// Secrets are masked as they are recorded: password and SMS-code fields, and cookie values.
// One client must not be able to fill the server's memory through the log: a field or header
// keeps its first kMaxFieldBytes (cut at a character boundary; the entry's "cut" lists the
// names of the fields that were cut), and the log keeps the newest entries up to kMaxEntries
// and kMaxLogBytes. Thread-safe.

#include <cstddef>
#include <deque>
#include <mutex>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
}

namespace mirthly::server {

class RequestLog {
 public:
  static constexpr size_t kMaxEntries = 20000;
  static constexpr size_t kMaxFieldBytes = size_t{64} * 1024;
  static constexpr size_t kMaxLogBytes = size_t{32} * 1024 * 1024;

  // The log entry for a request; `memberId` is the signed-in member, 0 for none.
  static nlohmann::json entryFor(const httplib::Request& request, long long memberId);

  void record(nlohmann::json entry);
  nlohmann::json entries() const;
  void clear();

 private:
  struct Entry {
    nlohmann::json value;
    size_t bytes;
  };
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
  size_t bytes_ = 0;
};

}  // namespace mirthly::server
