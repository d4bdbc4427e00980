#pragma once
// Faults that tests ask for through "POST /__control": per path (or "*" for every path), a delay,
// an answer with another "Status" (with or without the rest of the answer), a body that is not
// JSON, a "text/html" label, nulls in records, duplicate records, or a closed connection. A rule
// may be limited to its next N uses. Thread-safe.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirthly::server {

enum class FaultKind { Delay, Status, NotJson, HtmlLabel, Nulls, Duplicate, Close };

struct FaultRule {
  FaultKind kind = FaultKind::Delay;
  std::string path;               // exact request path without query, or "*"
  double seconds = 0;             // Delay
  std::string status = "n";       // Status
  std::string info;               // Status
  bool keepPayload = false;       // Status: only "Status" and "Info" change, the rest stays
  std::string body;               // NotJson: the body sent instead
  std::vector<std::string> keys;  // Nulls: keys set to null; empty: every key but the ids
  int remaining = -1;             // uses left; -1: until cleared
};

class FaultInjector {
 public:
  // A rule from a control command such as {"action":"delay","path":"/home","seconds":2}.
  // nullopt with a message in `error` when the command is not a fault or is malformed.
  static std::optional<FaultRule> parse(const nlohmann::json& command, std::string& error);
  // Rewrites a finished answer by the body rules (Status, NotJson, HtmlLabel, Nulls, Duplicate).
  // Rules other than HtmlLabel and NotJson only touch bodies that are JSON.
  static void applyToAnswer(const std::vector<FaultRule>& rules, std::string& body,
                            std::string& contentType);

  void add(FaultRule rule);
  // Removes every rule, or those of one path.
  void clear(const std::string& path = {});
  // The rules of the kinds asked for that match `path`, each use counted.
  std::vector<FaultRule> take(const std::string& path, const std::vector<FaultKind>& kinds);

 private:
  std::mutex mutex_;
  std::vector<FaultRule> rules_;
};

}  // namespace mirthly::server
