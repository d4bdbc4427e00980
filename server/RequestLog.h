#pragma once
// The request log that tests read with "GET /__log": method, path, target, form fields,
// uploaded parts, headers and the signed-in member of each request, oldest first.
//
// Secrets are masked as they are recorded: password and SMS-code fields, and cookie values.
// A long demo run keeps the newest kMaxEntries. Thread-safe.

#include <deque>
#include <mutex>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace mirthly::server {

class RequestLog {
 public:
  static constexpr size_t kMaxEntries = 20000;

  // The log entry for a request; `memberId` is the signed-in member, 0 for none.
  static nlohmann::json entryFor(const httplib::Request& request, long long memberId);

  void record(nlohmann::json entry);
  nlohmann::json entries() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<nlohmann::json> entries_;
};

}  // namespace mirthly::server
