#pragma once
// Tolerant reads of JSON fields: a missing key or a value of another type gives the default.
// Used for the content files and for whatever tests send to the control endpoints.

#include <climits>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace mirthly::server::fields {

using Json = nlohmann::json;

inline const Json* find(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

inline std::string text(const Json& object, std::string_view key, std::string fallback = {}) {
  const Json* v = find(object, key);
  return v && v->is_string() ? v->get<std::string>() : std::move(fallback);
}

inline long long integer(const Json& object, std::string_view key, long long fallback = 0) {
  const Json* v = find(object, key);
  if (!v) return fallback;
  if (v->is_number_integer()) return v->get<long long>();
  if (v->is_number_unsigned()) {
    auto u = v->get<unsigned long long>();
    return u > static_cast<unsigned long long>(LLONG_MAX) ? fallback : static_cast<long long>(u);
  }
  if (v->is_number_float()) {
    double d = v->get<double>();
    return d > -9.2e18 && d < 9.2e18 ? static_cast<long long>(d) : fallback;
  }
  return fallback;
}

inline double number(const Json& object, std::string_view key, double fallback = 0) {
  const Json* v = find(object, key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

inline bool boolean(const Json& object, std::string_view key, bool fallback = false) {
  const Json* v = find(object, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

inline const Json& array(const Json& object, std::string_view key) {
  static const Json empty = Json::array();
  const Json* v = find(object, key);
  return v && v->is_array() ? *v : empty;
}

// Whether the arrays and objects of the JSON text `text` nest no deeper than `limit`. Counted on
// the text, before parsing: a deep document costs stack and memory in every later step.
inline bool nestingAtMost(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Compact JSON text. Client texts may hold invalid UTF-8; those bytes become U+FFFD instead of
// making the writer throw.
inline std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace mirthly::server::fields
