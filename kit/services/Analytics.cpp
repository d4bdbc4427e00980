/*
 * Records analytics as JSON lines appended to a file beside the caches directory, one line for the
 * start and one per event, each stamped with the current time. Events that arrive before
 * startWithAppKey are dropped. The shared instance registers a reset with SharedState, which
 * returns it to the unstarted state.
 */
#include "kit/services/Analytics.h"

#include <nlohmann/json.hpp>

#include "kit/foundation/Dates.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/SharedState.h"

namespace kit {

Analytics& Analytics::shared() {
  static Analytics instance;
  // The function-local static runs registerReset only once, on the first call to shared().
  [[maybe_unused]] static const bool registered =
      SharedState::registerReset("Analytics", [] { instance.resetForTesting(); });
  return instance;
}

std::filesystem::path Analytics::logPath() {
  return paths::caches().parent_path() / "Analytics.jsonl";
}

void Analytics::startWithAppKey(std::string_view appKey, int reportPolicy,
                                std::string_view channelId) {
  // A second start is ignored, keeping the first policy and channel.
  if (started_) return;
  started_ = true;
  reportPolicy_ = reportPolicy;
  channelId_ = std::string(channelId);
  // The log records only whether an app key was given, never the key itself.
  append(Json{{"event", "start"},
              {"policy", reportPolicy},
              {"channel", channelId_},
              {"appKeySet", !appKey.empty()}});
  log::info("analytics: started");
}

void Analytics::event(std::string_view eventId) { event(eventId, Json::object()); }

void Analytics::event(std::string_view eventId, const Json& attributes) {
  if (!started_) return;
  append(Json{{"event", std::string(eventId)}, {"attributes", attributes}});
}

void Analytics::append(const Json& entry) {
  Json line = entry;
  line["time"] = currentTime();
  const auto path = logPath();
  files::createDirectories(path.parent_path());
  // Each entry is dumped on a single line, with invalid UTF-8 replaced instead of throwing; a
  // failed write only logs a warning.
  if (!files::appendLine(path, line.dump(-1, ' ', false, Json::error_handler_t::replace)))
    log::warning("analytics: cannot write " + path.filename().string());
}

// Assigning a fresh instance clears started_, so events are dropped until the next start.
void Analytics::resetForTesting() { *this = Analytics(); }

}  // namespace kit
