#pragma once
// The request log that tests read with "GET /__log": method, path, target, form fields,
// uploaded parts, headers and the signed-in member of each request, oldest first.
//
// Secrets are masked as they are recorded: password and SMS-code fields, and cookie values.
// One client must not be able to fill the server's memory through the log: a field or header
// keeps its first kMaxFieldBytes (cut at a character boundary; the entry's "cut" lists the
// names of the fields that were cut), and the log keeps the newest entries up to kMaxEntries
// and kMaxLogBytes. Each entry is kept as its JSON text, so what the log holds is counted in the
// bytes it takes, and "/__log" is answered from the texts themselves. Thread-safe.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

  using Text = std::shared_ptr<const std::string>;

  void record(const nlohmann::json& entry);
  // The entries' texts, oldest first; they stay as they are while the log moves on.
  std::vector<Text> texts() const;
  void clear();
  // What the entries take in memory, their texts and their bookkeeping.
  size_t bytes() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Text> entries_;
  size_t bytes_ = 0;
};

}  // namespace mirthly::server
