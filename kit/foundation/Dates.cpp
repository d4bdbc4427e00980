/*
 * Provides the wall-clock time, which tests can replace, and a pattern formatter between local
 * time and text. The time source sits in a shared_ptr behind a mutex, so currentTime copies it
 * under the lock and calls it outside. Patterns split into tokens, each either a run of one field
 * letter (y, M, d, H, h, m, s) or literal text, with single quotes marking literals.
 * stringFromDate renders the tokens from localtime_r, and dateFromString parses them back through
 * mktime. The registered reset drops the test source and restores the start-up TZ.
 */
#include "kit/foundation/Dates.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/SharedState.h"

namespace kit {

namespace {

std::mutex& sourceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<std::function<double()>>& sourceSlot() {
  static std::shared_ptr<std::function<double()>> source;
  return source;
}

// The time zone the process started with, so a reset can put it back.
std::optional<std::string> startupTimeZone() {
  const char* zone = std::getenv("TZ");
  return zone ? std::optional<std::string>(zone) : std::nullopt;
}

// Read once during static initialisation, before any test can change TZ.
const std::optional<std::string> startZone = startupTimeZone();

[[maybe_unused]] const bool registered = SharedState::registerReset("Dates", [] {
  {
    std::lock_guard<std::mutex> lock(sourceMutex());
    sourceSlot() = nullptr;
  }
  // tzset makes the C library reread TZ after it changes.
  if (startZone) {
    ::setenv("TZ", startZone->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
});

// One piece of a pattern: a run of one pattern letter ("yyyy") or literal text.
struct Token {
  char letter = 0;  // 0 for literal text
  int count = 0;
  std::string literal;
};

bool isPatternLetter(char c) {
  return c == 'y' || c == 'M' || c == 'd' || c == 'H' || c == 'h' || c == 'm' || c == 's';
}

std::vector<Token> tokenize(const std::string& pattern) {
  std::vector<Token> tokens;
  // Consecutive literal characters join one literal token until a field token ends it.
  auto appendLiteral = [&tokens](char c) {
    if (tokens.empty() || tokens.back().letter != 0) {
      tokens.push_back(Token{});
    }
    tokens.back().literal.push_back(c);
  };
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      // '' is a quote; '...' is literal text.
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        appendLiteral('\'');
        i += 2;
        continue;
      }
      // Inside quotes, '' gives one quote. An unterminated quote takes the rest of the pattern as
      // literal text.
      size_t j = i + 1;
      for (; j < pattern.size(); ++j) {
        if (pattern[j] == '\'') {
          if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
            appendLiteral('\'');
            ++j;
            continue;
          }
          break;
        }
        appendLiteral(pattern[j]);
      }
      i = j + 1;
      continue;
    }
    if (isPatternLetter(c)) {
      size_t j = i;
      // A run of one letter makes one field: "yyyy" is y with count 4, and "MMdd" is two fields.
      while (j < pattern.size() && pattern[j] == c) {
        ++j;
      }
      tokens.push_back(Token{c, static_cast<int>(j - i), {}});
      i = j;
      continue;
    }
    appendLiteral(c);
    ++i;
  }
  return tokens;
}

std::string padded(int value, int width) {
  char buffer[32];
  // %0*d pads with zeros to at least width digits and never cuts a wider value: padded(7, 2) is
  // "07", and padded(123, 2) is "123".
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

}  // namespace

double currentTime() {
  std::shared_ptr<std::function<double()>> source;
  {
    std::lock_guard<std::mutex> lock(sourceMutex());
    // The copied shared_ptr keeps the source alive even if another thread replaces the slot while
    // it runs.
    source = sourceSlot();
  }
  if (source && *source) {
    return (*source)();
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

void setCurrentTimeSourceForTesting(std::function<double()> source) {
  std::lock_guard<std::mutex> lock(sourceMutex());
  // An empty function clears the slot, so currentTime goes back to the system clock.
  sourceSlot() = source ? std::make_shared<std::function<double()>>(std::move(source)) : nullptr;
}

void setTimeZoneForTesting(const std::string& zone) {
  if (zone.empty()) {
    ::unsetenv("TZ");
  } else {
    ::setenv("TZ", zone.c_str(), 1);
  }
  ::tzset();
}

DateFormatter::DateFormatter(std::string pattern) : pattern_(std::move(pattern)) {}

std::string DateFormatter::stringFromDate(double secondsSince1970) const {
  // Non-finite or huge values give an empty string before any time_t conversion.
  if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > 1e15) {
    return std::string();
  }
  // floor rather than truncation, so -0.5 lands in second -1, not second 0.
  const auto seconds = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm parts{};
  if (::localtime_r(&seconds, &parts) == nullptr) {
    return std::string();
  }
  std::string out;
  for (const Token& token : tokenize(pattern_)) {
    switch (token.letter) {
      case 0:
        out += token.literal;
        break;
      case 'y':
        // "yy" is the year's last two digits; any other count pads the full year.
        out += token.count == 2 ? padded((parts.tm_year + 1900) % 100, 2)
                                : padded(parts.tm_year + 1900, token.count);
        break;
      case 'M':
        out += padded(parts.tm_mon + 1, token.count);
        break;
      case 'd':
        out += padded(parts.tm_mday, token.count);
        break;
      case 'H':
        out += padded(parts.tm_hour, token.count);
        break;
      case 'h':
        // On the 12-hour clock, hour 0 shows 12 and hour 13 shows 1.
        out += padded(parts.tm_hour % 12 == 0 ? 12 : parts.tm_hour % 12, token.count);
        break;
      case 'm':
        out += padded(parts.tm_min, token.count);
        break;
      case 's':
        out += padded(parts.tm_sec, token.count);
        break;
      default:
        break;
    }
  }
  return out;
}

std::optional<double> DateFormatter::dateFromString(std::string_view text) const {
  const std::vector<Token> tokens = tokenize(pattern_);
  // Fields the pattern lacks keep these values.
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  size_t pos = 0;
  for (size_t t = 0; t < tokens.size(); ++t) {
    const Token& token = tokens[t];
    if (token.letter == 0) {
      if (text.substr(pos, token.literal.size()) != token.literal) {
        return std::nullopt;
      }
      pos += token.literal.size();
      continue;
    }
    // Fields that abut another field read exactly their width ("yyyyMMdd"); a field between
    // literals reads every digit up to the next literal.
    const bool adjacent = (t + 1 < tokens.size() && tokens[t + 1].letter != 0) ||
                          (t > 0 && tokens[t - 1].letter != 0);
    // Adjacent fields read 4 digits for y (2 for yy) and the count, at least 2, for the others.
    // For example, "HHmm" on "0930" reads 09, then 30.
    const size_t width = token.letter == 'y' && token.count != 2 ? std::max(token.count, 4)
                                                                 : std::max(token.count, 2);
    size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' &&
           (!adjacent || end - pos < width) && end - pos < 9) {
      ++end;
    }
    // Fails when there are no digits, or when an adjacent field falls short of its width.
    if (end == pos || (adjacent && end - pos != width)) {
      return std::nullopt;
    }
    int value = 0;
    for (size_t k = pos; k < end; ++k) {
      value = value * 10 + (text[k] - '0');
    }
    pos = end;
    switch (token.letter) {
      case 'y':
        // Two-digit years are read as 2000 plus the value.
        year = token.count == 2 ? 2000 + value : value;
        break;
      case 'M':
        month = value;
        break;
      case 'd':
        day = value;
        break;
      case 'H':
        if (value > 23) {
          return std::nullopt;
        }
        hour = value;
        break;
      case 'h':
        // Without an AM/PM marker the 12-hour clock reads as morning: 12 is midnight.
        if (value < 1 || value > 12) {
          return std::nullopt;
        }
        hour = value % 12;
        break;
      case 'm':
        if (value > 59) {
          return std::nullopt;
        }
        minute = value;
        break;
      case 's':
        if (value > 59) {
          return std::nullopt;
        }
        second = value;
        break;
      default:
        break;
    }
  }
  // Trailing unread text fails. Month and day get their ranges checked here; whether the day
  // exists in that month is checked after mktime.
  if (pos != text.size() || month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies in the local zone.
  parts.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&parts);
  // mktime rolls 31 April over into May: such a date does not exist.
  if (parts.tm_year != year - 1900 || parts.tm_mon != month - 1 || parts.tm_mday != day) {
    return std::nullopt;
  }
  return static_cast<double>(seconds);
}

}  // namespace kit
