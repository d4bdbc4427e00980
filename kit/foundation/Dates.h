#pragma once
// Wall-clock time and date formatting in the local time zone (Gregorian calendar).
//
// The current time comes from an injectable source so tests can fix it; the run loop's monotonic
// clock is separate (RunLoop.h).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// Seconds since 1970-01-01 00:00:00 UTC, from the injectable source (the system clock by default).
double currentTime();
// Replaces the source of currentTime(); an empty function restores the system clock.
void setCurrentTimeSourceForTesting(std::function<double()> source);
// Sets the process time zone (e.g. "Asia/Shanghai", "UTC") for date formatting; an empty name
// goes back to the system's zone. Not thread-safe: call it before other threads format dates.
void setTimeZoneForTesting(const std::string& zone);

// A formatter for the patterns the app uses: yyyy, MM, dd, HH (0-23), hh (1-12), mm, ss and
// literal characters; quoted text '...' is literal too.
class DateFormatter {
 public:
  explicit DateFormatter(std::string pattern);
  const std::string& pattern() const { return pattern_; }
  std::string stringFromDate(double secondsSince1970) const;
  // nullopt when `text` does not match the pattern or names no real date. Without an AM/PM
  // marker "hh" reads 1-12 as a morning hour (12 → 0), so a formatted afternoon time does not
  // read back as itself.
  std::optional<double> dateFromString(std::string_view text) const;

 private:
  std::string pattern_;
};

}  // namespace kit
