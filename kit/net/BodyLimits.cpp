/*
 * Keeps the three body limits process-wide in atomics, so threads that fetch and the main thread
 * can read them without a lock. The limits are made on first use, and a SharedState reset puts the
 * defaults back.
 */
#include "kit/net/BodyLimits.h"

#include <atomic>

#include "kit/foundation/SharedState.h"

namespace kit {

namespace {

// Read on the main thread and on background threads that fetch.
struct Limits {
  std::atomic<std::size_t> webPage{BodyLimits::kDefaultWebPageBytes};
  std::atomic<std::size_t> apiAnswer{BodyLimits::kDefaultApiAnswerBytes};
  std::atomic<std::size_t> download{BodyLimits::kDefaultDownloadBytes};
};

Limits& limits() {
  static Limits instance;
  // Runs once, on the first call of limits(), so the reset is registered only after something has
  // read or set a limit.
  [[maybe_unused]] static const bool registered = SharedState::registerReset("BodyLimits", [] {
    limits().webPage = BodyLimits::kDefaultWebPageBytes;
    limits().apiAnswer = BodyLimits::kDefaultApiAnswerBytes;
    limits().download = BodyLimits::kDefaultDownloadBytes;
  });
  return instance;
}

}  // namespace

std::size_t BodyLimits::webPageBytes() { return limits().webPage; }
std::size_t BodyLimits::apiAnswerBytes() { return limits().apiAnswer; }
std::size_t BodyLimits::downloadBytes() { return limits().download; }

// Each limit is stored on its own, e.g. set(0, 4 << 20, 0) changes only the API answer limit.
void BodyLimits::set(std::size_t webPage, std::size_t apiAnswer, std::size_t download) {
  if (webPage > 0) limits().webPage = webPage;
  if (apiAnswer > 0) limits().apiAnswer = apiAnswer;
  if (download > 0) limits().download = download;
}

}  // namespace kit
