/*
 * Inline helpers that compare and fold bytes by ASCII case only and cut blanks from the ends of a
 * token.
 */
#pragma once
// ASCII case folding for protocol tokens (header names, schemes, host names, media types).

#include <string>
#include <string_view>

namespace kit::ascii {

// Only 'A' to 'Z' change; every other byte, non-ASCII included, passes through as it is.
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The front loses spaces and tabs only; the back also loses CR and LF, e.g. " a\r\n" gives "a".
// The result points into the caller's text.
inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace kit::ascii
