/*
 * Implements printf-style formatting for a list of FormatArg values of mixed kinds. formatArgs
 * walks the pattern and rebuilds each conversion spec from the flags, capped width and precision
 * it has checked. It takes the next argument from the list and converts it to the kind the
 * conversion needs (asInt, asInteger, asUnsigned, asDouble or asObject). Numbers are printed
 * through snprintf. Each FormatArg holds a variant, and the converters read it with std::visit
 * over the Overloaded lambda sets.
 */
#include "kit/foundation/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

namespace kit {

namespace {

// Merges several lambdas into one callable with one operator() overload per lambda, for
// std::visit.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The widest field and the most digits a conversion may ask for.
constexpr size_t kMaxWidthOrPrecision = 1000;

// NaN gives 0. Values at or beyond the long long range are clamped, so 1e19 gives the maximum.
// Anything else truncates toward zero, so -2.7 gives -2.
long long truncateReal(double v) {
  if (std::isnan(v)) {
    return 0;
  }
  // The maximum converted to double rounds up to 2^63, so >= also catches the values whose cast
  // would overflow.
  if (v >= static_cast<double>(std::numeric_limits<long long>::max())) {
    return std::numeric_limits<long long>::max();
  }
  if (v <= static_cast<double>(std::numeric_limits<long long>::min())) {
    return std::numeric_limits<long long>::min();
  }
  return static_cast<long long>(v);
}

// snprintf of one conversion whose spec was checked by the parser below.
template <typename T>
std::string printOne(const std::string& spec, T value) {
  // snprintf returns the length it needed. When that is 128 or more, the conversion is printed
  // again into a buffer of exactly n + 1 bytes. For a width of 1000, n is 1000 and the buffer
  // holds 1001 bytes.
  char small[128];
  const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) {
    return std::string();
  }
  if (static_cast<size_t>(n) < sizeof small) {
    return std::string(small, static_cast<size_t>(n));
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  return std::string(big.data(), static_cast<size_t>(n));
}

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '0' || c == '#'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Doubles render through describe() of a JSON number. Strings are returned unchanged.
std::string FormatArg::asObject() const {
  return std::visit(Overloaded{
                        [](long long v) { return std::to_string(v); },
                        [](unsigned long long v) { return std::to_string(v); },
                        [](double v) { return describe(Json(v)); },
                        [](const std::string& v) { return v; },
                        [](const Json* v) { return describe(v); },
                    },
                    value_);
}

long long FormatArg::asInteger() const {
  return std::visit(Overloaded{
                        [](long long v) { return v; },
                        [](unsigned long long v) { return static_cast<long long>(v); },
                        [](double v) { return truncateReal(v); },
                        [](const std::string& v) {
                          const Json text(v);
                          return integerValue(&text);
                        },
                        [](const Json* v) { return integerValue(v); },
                    },
                    value_);
}

// Text and JSON go through intValue, which clamps. The other kinds truncate through asInteger and
// the int cast.
int FormatArg::asInt() const {
  if (const auto* text = std::get_if<std::string>(&value_)) {
    const Json json(*text);
    return intValue(&json);
  }
  if (const auto* json = std::get_if<const Json*>(&value_)) {
    return intValue(*json);
  }
  return static_cast<int>(asInteger());
}

// Only an unsigned value is kept whole. Every other kind goes through asInteger, so -1 becomes the
// largest unsigned long long.
unsigned long long FormatArg::asUnsigned() const {
  return std::visit(
      Overloaded{
          [](unsigned long long v) { return v; },
          [this](const auto&) { return static_cast<unsigned long long>(asInteger()); },
      },
      value_);
}

double FormatArg::asDouble() const {
  return std::visit(Overloaded{
                        [](long long v) { return static_cast<double>(v); },
                        [](unsigned long long v) { return static_cast<double>(v); },
                        [](double v) { return v; },
                        [](const std::string& v) {
                          const Json text(v);
                          return doubleValue(&text);
                        },
                        [](const Json* v) { return doubleValue(v); },
                    },
                    value_);
}

std::string formatArgs(std::string_view pattern, std::initializer_list<FormatArg> args) {
  const FormatArg* next = args.begin();
  const FormatArg* const end = args.end();
  // Once the list runs out, take() returns null, and each conversion then prints its
  // missing-argument default.
  auto take = [&]() -> const FormatArg* { return next == end ? nullptr : next++; };

  std::string out;
  out.reserve(pattern.size() + 16);
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    // %[flags][width][.precision][length]conversion; widths given as '*' are not supported.
    size_t j = i + 1;
    // Only the characters checked below go into the spec that reaches snprintf. Length modifiers
    // are never copied into it.
    std::string spec = "%";
    while (j < pattern.size() && isFlag(pattern[j])) {
      spec.push_back(pattern[j++]);
    }
    // A pattern from outside ("%7.361110010f") must not ask for millions of characters: width
    // and precision are read whole and capped.
    auto number = [&]() {
      size_t value = 0;
      while (j < pattern.size() && isDigit(pattern[j])) {
        // The value is capped at every digit, so it never grows past 1000 and cannot overflow.
        // "%99999d" becomes "%1000d".
        value = std::min<size_t>(value * 10 + static_cast<size_t>(pattern[j++] - '0'),
                                 kMaxWidthOrPrecision);
      }
      return value;
    };
    if (j < pattern.size() && isDigit(pattern[j])) {
      spec += std::to_string(number());
    }
    if (j < pattern.size() && pattern[j] == '.') {
      ++j;
      // A '.' with no digits after it reads as precision 0, so "%.f" becomes "%.0f".
      spec += "." + std::to_string(number());
    }
    // Every 'h' is dropped. Any other length letter makes the conversion use long long, so "%ld"
    // and "%qd" both print through "%lld" and "%hd" prints like "%d".
    int longs = 0;
    while (j < pattern.size() &&
           (pattern[j] == 'l' || pattern[j] == 'q' || pattern[j] == 'h' || pattern[j] == 'z' ||
            pattern[j] == 'j' || pattern[j] == 't' || pattern[j] == 'L')) {
      if (pattern[j] != 'h') {
        ++longs;
      }
      ++j;
    }
    if (j >= pattern.size()) {
      // A lone '%' (or an unfinished one) at the end is kept as written.
      out.append(pattern.substr(i));
      break;
    }
    const char conversion = pattern[j];
    switch (conversion) {
      case '%':
        out.push_back('%');
        break;
      case 'd':
      case 'i': {
        const FormatArg* arg = take();
        if (longs > 0) {
          out += printOne(spec + "lld", arg ? arg->asInteger() : 0LL);
        } else {
          out += printOne(spec + "d", arg ? arg->asInt() : 0);
        }
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        const FormatArg* arg = take();
        const unsigned long long v = arg ? arg->asUnsigned() : 0;
        if (longs > 0) {
          out += printOne(spec + "ll" + conversion, v);
        } else {
          // Without a length letter, the value is cut to unsigned, as C's "%u" does.
          out += printOne(spec + conversion, static_cast<unsigned>(v));
        }
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        const FormatArg* arg = take();
        out += printOne(spec + conversion, arg ? arg->asDouble() : 0.0);
        break;
      }
      case '@':
      case 's': {
        const FormatArg* arg = take();
        // A missing argument renders as describe(nullptr).
        const std::string text = arg ? arg->asObject() : describe(nullptr);
        // A bare "%@" or "%s" appends the whole text. Once a width or flag is present, the text
        // goes through snprintf's "%s", which stops at the first NUL byte.
        if (spec == "%") {
          out += text;
        } else {
          out += printOne(spec + "s", text.c_str());
        }
        break;
      }
      case 'c': {
        const FormatArg* arg = take();
        const long long v = arg ? arg->asInteger() : 0;
        // Only 1 to 127 are written. Zero and larger or negative values print nothing, but the
        // argument is still used up.
        if (v > 0 && v < 0x80) {
          out.push_back(static_cast<char>(v));
        }
        break;
      }
      default:
        // Not a conversion we know: keep the text as written.
        out.append(pattern.substr(i, j - i + 1));
        break;
    }
    i = j + 1;
  }
  return out;
}

}  // namespace kit
