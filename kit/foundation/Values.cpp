/*
 * Builds records and reads their values leniently: integer readings go through integerIn, which
 * clamps to the target type's range, and real readings through doubleValue. Text is read by
 * leadingInteger and leadingReal, which skip leading blanks, take a leading number and ignore
 * whatever follows it. The key overloads call lookup first, so a null record, a record that is not
 * an object and a missing key all give nullptr, read as 0, false or "(null)". describe gives the
 * "%@" text of any value.
 */
#include "kit/foundation/Values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace kit {

namespace {

// The six characters std::isspace accepts in the C locale, tested without depending on the current
// locale.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

size_t skipBlanks(std::string_view text, size_t i) {
  while (i < text.size() && isBlank(text[i])) {
    ++i;
  }
  return i;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading integer of `text` ("  -12abc" → -12), clamped to [low, high] on overflow.
long long leadingInteger(std::string_view text, long long low, long long high) {
  // No digits after the blanks and sign ("abc", "-", "") leaves value at 0.
  size_t i = skipBlanks(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate toward the sign so that the most negative value is reachable.
  long long value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    if (negative) {
      // E.g. low = INT_MIN, text "-2147483648": at value -214748364 and digit 8, (low + 8) / 10 =
      // -214748364, not below, so value reaches INT_MIN exactly; one more digit would return low.
      if (value < (low + digit) / 10) {
        return low;
      }
      value = value * 10 - digit;
    } else {
      // E.g. high = INT_MAX, text "2147483648": at value 214748364 and digit 8, (high - 8) / 10 =
      // 214748363, so it returns high; later digits are never read.
      if (value > (high - digit) / 10) {
        return high;
      }
      value = value * 10 + digit;
    }
  }
  return value;
}

// The leading decimal number of `text` (" 1.5e3px" → 1500); 0 when it starts with none.
// Hexadecimal, "inf" and "nan" are not numbers here.
double leadingReal(std::string_view text) {
  size_t i = skipBlanks(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The digits start after the sign because from_chars does not accept '+'; the sign is put back
  // at the end.
  const size_t start = i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) {
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      ++i;
      ++digits;
    }
  }
  // A lone "." or sign has no digits and reads 0 rather than failing.
  if (digits == 0) {
    return 0.0;
  }
  // The exponent is taken only when a digit follows: "2e" and "2e+" read 2.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      ++j;
    }
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) {
        ++j;
      }
      i = j;
    }
  }
  double value = 0.0;
  // from_chars sees only the range checked above, so it never parses "inf", "nan" or hex.
  const auto result = std::from_chars(text.data() + start, text.data() + i, value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone when it is out of range: overflow gives infinity,
    // underflow zero, told apart by the decimal magnitude of the first significant digit.
    long long magnitude = 0;
    size_t k = start;
    // Leading zeros do not count toward the magnitude: "0001e400" gives 1.
    while (k < i && text[k] == '0') {
      ++k;
    }
    if (k < i && isDigit(text[k])) {
      while (k < i && isDigit(text[k])) {
        ++k;
        ++magnitude;
      }
    } else if (k < i && text[k] == '.') {
      // Zeros after the point lower the magnitude: "0.001e-400" gives -2 before the exponent.
      ++k;
      while (k < i && text[k] == '0') {
        ++k;
        --magnitude;
      }
    }
    const size_t e = text.find_first_of("eE", start);
    if (e < i) {
      // The exponent is clamped to ±100000 so the sum cannot overflow; e.g. "1e400" gives 1 + 400
      // = 401.
      magnitude += leadingInteger(text.substr(e + 1, i - e - 1), -100000, 100000);
    }
    // 401 > 0 gives infinity; "1e-400" gives 1 - 400 = -399, so zero.
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

long long clampReal(double value, long long low, long long high) {
  // NaN has no integer reading and gives 0.
  if (std::isnan(value)) {
    return 0;
  }
  // Compare as doubles: high converted to double may round up, so use >=.
  if (value >= static_cast<double>(high)) {
    return high;
  }
  if (value <= static_cast<double>(low)) {
    return low;
  }
  return static_cast<long long>(value);  // truncates toward zero
}

long long integerIn(const Json* value, long long low, long long high) {
  if (value == nullptr) {
    return 0;
  }
  switch (value->type()) {
    case Json::value_t::number_integer: {
      const long long v = value->get<long long>();
      // E.g. reading 5000000000 with the int bounds clamps to INT_MAX.
      return v < low ? low : (v > high ? high : v);
    }
    case Json::value_t::number_unsigned: {
      const unsigned long long v = value->get<unsigned long long>();
      // An unsigned value is never negative, so only the upper bound is tested.
      return v > static_cast<unsigned long long>(high) ? high : static_cast<long long>(v);
    }
    case Json::value_t::number_float:
      return clampReal(value->get<double>(), low, high);
    case Json::value_t::string:
      // Text clamps as it is read, so "99999999999" read as int gives INT_MAX.
      return leadingInteger(value->get_ref<const std::string&>(), low, high);
    case Json::value_t::boolean:
      return value->get<bool>() ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

Record makeRecord() { return std::make_shared<Json>(Json::object()); }

Record makeRecord(Json value) { return std::make_shared<Json>(std::move(value)); }

Record mutableCopy(const Record& record) {
  // The held value is copied, so changing the new record leaves the old one untouched; a null
  // record gives an empty object.
  return std::make_shared<Json>(record ? *record : Json::object());
}

const Json* lookup(const Json& object, std::string_view key) {
  if (!object.is_object()) {
    return nullptr;
  }
  const auto it = object.find(key);
  // The pointer aims into `object` and lasts only while that value is not changed or destroyed.
  return it == object.end() ? nullptr : &*it;
}

const Json* lookup(const Record& record, std::string_view key) {
  return record ? lookup(*record, key) : nullptr;
}

int intValue(const Json* value) {
  return static_cast<int>(
      integerIn(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

long long integerValue(const Json* value) {
  return integerIn(value, std::numeric_limits<long long>::min(),
                   std::numeric_limits<long long>::max());
}

// Numbers convert with no clamp; text reads its leading decimal number, e.g. " 1.5e3px" → 1500.
double doubleValue(const Json* value) {
  if (value == nullptr) {
    return 0.0;
  }
  switch (value->type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return value->get<double>();
    case Json::value_t::string:
      return leadingReal(value->get_ref<const std::string&>());
    case Json::value_t::boolean:
      return value->get<bool>() ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}

float floatValue(const Json* value) { return static_cast<float>(doubleValue(value)); }

bool boolValue(const Json* value) {
  if (value == nullptr) {
    return false;
  }
  switch (value->type()) {
    case Json::value_t::boolean:
      return value->get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // Every number kind is compared as a double, so 0, 0u and 0.0 all read false.
      return value->get<double>() != 0.0;
    case Json::value_t::string: {
      const std::string& text = value->get_ref<const std::string&>();
      size_t i = skipBlanks(text, 0);
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
      }
      // Leading zeros are skipped, so "-007" reads true while "0.5" reads false (it stops at '.').
      while (i < text.size() && text[i] == '0') {
        ++i;
      }
      if (i >= text.size()) {
        return false;
      }
      const char c = text[i];
      // E.g. "yes" and "true" read true; "no" and "false" read false.
      return (c >= '1' && c <= '9') || c == 'Y' || c == 'y' || c == 'T' || c == 't';
    }
    default:
      return false;
  }
}

int intValue(const Record& record, std::string_view key) { return intValue(lookup(record, key)); }

long long integerValue(const Record& record, std::string_view key) {
  return integerValue(lookup(record, key));
}

float floatValue(const Record& record, std::string_view key) {
  return floatValue(lookup(record, key));
}

double doubleValue(const Record& record, std::string_view key) {
  return doubleValue(lookup(record, key));
}

bool boolValue(const Record& record, std::string_view key) {
  return boolValue(lookup(record, key));
}

// Missing (nullptr) gives "(null)", kept apart from JSON null, which gives "<null>".
std::string describe(const Json* value) { return value == nullptr ? "(null)" : describe(*value); }

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "<null>";
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::boolean:
      return value.get<bool>() ? "1" : "0";
    case Json::value_t::number_integer:
      return std::to_string(value.get<long long>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<unsigned long long>());
    case Json::value_t::number_float: {
      const double v = value.get<double>();
      // Any NaN, whatever its sign, gives "nan".
      if (std::isnan(v)) {
        return "nan";
      }
      if (std::isinf(v)) {
        return v < 0 ? "-inf" : "inf";
      }
      char buffer[64];
      // to_chars without a format gives the shortest text that reads back as the same double, e.g.
      // 1.0 → "1"; 64 bytes hold any such text.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
      return std::string(buffer, result.ptr);
    }
    default:
      // Text inside may be invalid UTF-8 (it came from the network); never throw for it.
      return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

std::string describe(const Record& record, std::string_view key) {
  return describe(lookup(record, key));
}

std::string stringValue(const Record& record, std::string_view key) {
  const Json* value = lookup(record, key);
  // Stricter than describe: a number under the key gives "", not its digits.
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace kit
