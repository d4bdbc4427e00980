/*
 * Implements the text helpers over UTF-8 with utf8proc. A private decoder turns the bytes at an
 * offset into one code point and its byte length, and every walk over the text advances by that
 * length, so each invalid byte costs one U+FFFD and a loop always ends. The UTF-16 prefix and
 * suffix cuts go cluster by cluster through graphemeClusters, counting each cluster's units with
 * utf16Length, so a cut never lands inside a cluster. The digit helpers rest on utf8proc's
 * category table; the remaining functions work on raw bytes.
 */
#include "kit/foundation/Strings.h"

// GCC 12 reports a false "maybe uninitialized" inside std::regex's own std::function members
// when optimising with sanitizers; the warning is about the library, not this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include <utf8proc.h>

namespace kit {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t codePoint;
  size_t bytes;  // at least 1, so a walk always advances
};

// One code point at `i`; an invalid or truncated sequence is one byte of U+FFFD.
Decoded decodeAt(std::string_view text, size_t i) {
  utf8proc_int32_t cp = 0;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                  static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
  // A count of zero or less is an error from utf8proc, and a negative code point is checked too,
  // so neither reaches a caller; one byte is consumed so the walk still moves on.
  if (n <= 0 || cp < 0) {
    return {kReplacement, 1};
  }
  return {static_cast<char32_t>(cp), static_cast<size_t>(n)};
}

// Code points from U+10000 up need a surrogate pair in UTF-16; a U+FFFD that stands for a bad byte
// counts as one unit.
size_t utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

void appendUtf8(std::string& out, char32_t cp) {
  // Values past U+10FFFF and lone surrogates cannot be written as UTF-8, so they become U+FFFD;
  // every remaining code point fits the four-byte buffer.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    cp = kReplacement;
  }
  utf8proc_uint8_t buffer[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buffer);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

// Accepts either case and returns -1 for anything else, which percentDecode takes as a bad escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

// Unlike decodeAt, which replaces bad bytes, the first error from utf8proc makes the whole text
// invalid.
bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                    static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) {
      return false;
    }
    i += static_cast<size_t>(n);
  }
  return true;
}

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    units += utf16Units(d.codePoint);
    i += d.bytes;
  }
  return units;
}

// A cluster is taken only when all of its units fit: for "a😀" (1 + 2 units) and units 2, taken
// reaches 3 at the emoji, so only "a" is returned. A count past the end returns the whole text.
std::string utf16Prefix(std::string_view text, size_t units) {
  std::string out;
  size_t taken = 0;
  for (const std::string& cluster : graphemeClusters(text)) {
    taken += utf16Length(cluster);
    if (taken > units) {
      break;
    }
    out += cluster;
  }
  return out;
}

// Whole clusters are skipped until at least `units` are passed: "a😀b" with units 2 skips "a" (1
// unit) and the emoji (3 units in all), returning "b". A count past the end returns an empty
// string.
std::string utf16SubstringFrom(std::string_view text, size_t units) {
  size_t skipped = 0;
  size_t bytes = 0;
  for (const std::string& cluster : graphemeClusters(text)) {
    if (skipped >= units) {
      break;
    }
    skipped += utf16Length(cluster);
    bytes += cluster.size();
  }
  return std::string(text.substr(bytes));
}

// The first code point always opens a cluster; after that utf8proc decides each break from the
// previous code point and a state carried between calls, which rules that look back over more than
// one code point need.
std::vector<std::string> graphemeClusters(std::string_view text) {
  std::vector<std::string> clusters;
  utf8proc_int32_t state = 0;
  char32_t previous = 0;
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    const bool breaks = clusters.empty() || utf8proc_grapheme_break_stateful(
                                                static_cast<utf8proc_int32_t>(previous),
                                                static_cast<utf8proc_int32_t>(d.codePoint), &state);
    if (breaks) {
      clusters.emplace_back();
    }
    clusters.back().append(text.substr(i, d.bytes));
    previous = d.codePoint;
    i += d.bytes;
  }
  return clusters;
}

// Values above U+10FFFF are refused before utf8proc's table is asked.
bool isDecimalDigit(char32_t codePoint) {
  return codePoint <= 0x10FFFF &&
         utf8proc_category(static_cast<utf8proc_int32_t>(codePoint)) == UTF8PROC_CATEGORY_ND;
}

bool isAllDecimalDigits(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    if (!isDecimalDigit(d.codePoint)) {
      return false;
    }
    i += d.bytes;
  }
  return true;
}

int decimalDigitValue(char32_t codePoint) {
  if (!isDecimalDigit(codePoint)) {
    return -1;
  }
  // Unicode keeps every script's digits in runs of ten, 0 to 9, and some scripts' runs follow
  // one another (the mathematical digits are five runs in a row): the value is the distance to
  // the start of the whole run, modulo ten.
  char32_t first = codePoint;
  // For full-width seven U+FF17 the walk steps back to U+FF10, since U+FF0F is not a digit, so the
  // value is 7.
  while (first > 0 && isDecimalDigit(first - 1)) {
    --first;
  }
  return static_cast<int>((codePoint - first) % 10);
}

// Digits of other scripts are rewritten, so full-width "１２" becomes "12". ASCII skips the lookup
// and is copied as it is, and an invalid byte decodes to U+FFFD, which is no digit, so its own
// byte is copied too.
std::string toAsciiDigits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    const int value = d.codePoint < 0x80 ? -1 : decimalDigitValue(d.codePoint);
    if (value >= 0) {
      out.push_back(static_cast<char>('0' + value));
    } else {
      out.append(text.substr(i, d.bytes));
    }
    i += d.bytes;
  }
  return out;
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// An empty `from` would match at every position without moving on, so the text comes back
// unchanged. Matches are taken left to right without overlap: "aaa" with "aa" → "b" gives "ba".
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) {
    return std::string(text);
  }
  std::string out;
  size_t start = 0;
  for (size_t found = text.find(from); found != std::string_view::npos;
       found = text.find(from, start)) {
    out.append(text.substr(start, found - start));
    out.append(to);
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Uses the same scan as replaceAll; an empty separator gives the whole text as one piece instead
// of looping forever.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
  if (separator.empty()) {
    return {std::string(text)};
  }
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t found = text.find(separator); found != std::string_view::npos;
       found = text.find(separator, start)) {
    pieces.emplace_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      out.append(separator);
    }
    out.append(pieces[i]);
  }
  return out;
}

// The pattern is compiled on every call; a regex_error thrown by the compile or by the replace
// returns the text unchanged.
std::string regexReplaceAll(std::string_view text, const std::string& pattern,
                            const std::string& replacement) {
  try {
    const std::regex expression(pattern, std::regex::ECMAScript);
    return std::regex_replace(std::string(text), expression, replacement);
  } catch (const std::regex_error&) {
    return std::string(text);
  }
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A '%' needs two more characters after it, so a trailing "%4" or a lone "%" fails instead of
    // being copied.
    if (i + 2 >= text.size()) {
      return std::nullopt;
    }
    const int high = hexDigit(text[i + 1]);
    const int low = hexDigit(text[i + 2]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    // Two hex digits make one byte: "%E4" gives 0xE4, and several such bytes together form one
    // UTF-8 character.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // Escapes that decode to bytes which are not UTF-8 text are a failure too.
  if (!isValidUtf8(out)) {
    return std::nullopt;
  }
  return out;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      // Each byte is escaped on its own, so a multi-byte character becomes several escapes: "é" is
      // "%C3%A9".
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

// Only ASCII blanks are removed; text made only of blanks comes back empty.
std::string trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return std::string();
  }
  const size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

std::u32string toUtf32(std::string_view text) {
  std::u32string out;
  // One slot per byte is enough, since every decoded code point uses at least one byte.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    out.push_back(d.codePoint);
    i += d.bytes;
  }
  return out;
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  // Out-of-range values and surrogates become U+FFFD in appendUtf8; the reserve is only a lower
  // bound, because a code point may take up to four bytes.
  for (const char32_t cp : text) {
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace kit
