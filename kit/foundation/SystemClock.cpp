/*
 * Reads steady_clock as seconds in a double; only differences between readings carry meaning.
 */
#include "kit/foundation/SystemClock.h"

#include <chrono>

namespace kit {

double SystemClock::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kit
