#pragma once
// The usage-analytics service. The stand-in appends each event as one JSON line to
// Library/Analytics.jsonl of the app home; the app key is never written.

#include <filesystem>
#include <string>
#include <string_view>

#include "kit/foundation/Values.h"

namespace kit {

class Analytics {
 public:
  static Analytics& shared();

  // Starts the service; later calls change nothing (it is started once per run).
  void startWithAppKey(std::string_view appKey, int reportPolicy, std::string_view channelId);
  bool isStarted() const { return started_; }
  int reportPolicy() const { return reportPolicy_; }
  const std::string& channelId() const { return channelId_; }

  // Records an event; ignored before the start.
  void event(std::string_view eventId);  // with no attributes
  void event(std::string_view eventId, const Json& attributes);

  static std::filesystem::path logPath();

  void resetForTesting();

 private:
  Analytics() = default;
  void append(const Json& line);
  bool started_ = false;
  int reportPolicy_ = 0;
  std::string channelId_;
};

}  // namespace kit
