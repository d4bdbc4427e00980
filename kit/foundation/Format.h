#pragma once
// printf-style formatting for the conversions the app uses: "%d", "%ld", "%lu", "%u", "%.Nf",
// "%f", "%s", "%@" and "%%". Arguments are checked at run time, never read past the list: a
// missing argument renders as "(null)" for "%@" and 0 for numbers. Widths and precisions above
// 1000 count as 1000.

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "kit/foundation/Values.h"

namespace kit {

class FormatArg {
 public:
  FormatArg(int v) : value_(static_cast<long long>(v)) {}
  FormatArg(long v) : value_(static_cast<long long>(v)) {}
  FormatArg(long long v) : value_(v) {}
  FormatArg(unsigned v) : value_(static_cast<unsigned long long>(v)) {}
  FormatArg(unsigned long v) : value_(static_cast<unsigned long long>(v)) {}
  FormatArg(unsigned long long v) : value_(v) {}
  FormatArg(double v) : value_(v) {}
  FormatArg(float v) : value_(static_cast<double>(v)) {}
  FormatArg(bool v) : value_(static_cast<long long>(v)) {}
  FormatArg(const char* v) : value_(std::string(v ? v : "(null)")) {}
  FormatArg(std::string v) : value_(std::move(v)) {}
  FormatArg(std::string_view v) : value_(std::string(v)) {}
  // A JSON value renders as describe() for "%@" and numerically for the number conversions; a
  // null pointer is a missing value. The value is referred to, not copied: an argument lives
  // until the formatting call returns.
  FormatArg(const Json& v) : value_(&v) {}
  FormatArg(const Json* v) : value_(v) {}

  std::string asObject() const;  // "%@" / "%s"
  long long asInteger() const;
  // "%d": integers keep their low 32 bits as C's int conversion does; text and JSON read as
  // intValue (clamped).
  int asInt() const;
  unsigned long long asUnsigned() const;
  double asDouble() const;

 private:
  std::variant<long long, unsigned long long, double, std::string, const Json*> value_;
};

std::string formatArgs(std::string_view pattern, std::initializer_list<FormatArg> args);

// kit::format("更新%d条内容", count), kit::format("%@%@", imageHost, path)
template <typename... Args>
std::string format(std::string_view pattern, const Args&... args) {
  return formatArgs(pattern, {FormatArg(args)...});
}

}  // namespace kit
