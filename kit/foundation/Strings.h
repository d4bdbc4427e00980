#pragma once
// Text helpers: lengths and indexes count UTF-16 code units (as the text views and their
// delegates do), but no cut ever splits a surrogate pair or a grapheme cluster (an emoji keeps its
// skin tone, a letter its accent). All take and return UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Number of UTF-16 code units of `text`.
size_t utf16Length(std::string_view text);
// The first `units` UTF-16 units (clamped); a cut inside a surrogate pair or a grapheme cluster
// keeps the whole cluster out.
std::string utf16Prefix(std::string_view text, size_t units);
// Everything from UTF-16 index `units` on (clamped); an index inside a pair or a cluster starts
// after it.
std::string utf16SubstringFrom(std::string_view text, size_t units);

// The grapheme clusters of `text`, in order (a flag, a skin-toned emoji, e + combining accent
// are one cluster each).
std::vector<std::string> graphemeClusters(std::string_view text);
// Unicode general category Nd.
bool isDecimalDigit(char32_t codePoint);
// True when `text` is non-empty and every code point is a decimal digit (category Nd).
bool isAllDecimalDigits(std::string_view text);
// The value 0-9 of a decimal digit of any script (full-width, Arabic-Indic, Devanagari...);
// -1 for anything else.
int decimalDigitValue(char32_t codePoint);
// `text` with every decimal digit of any script written as its ASCII digit; everything else is
// kept as it is. Servers match digits byte for byte, so a number typed with full-width digits
// becomes the number the member meant.
std::string toAsciiDigits(std::string_view text);

bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// `text` with the characters that mean markup in HTML (& < > " ') written as references, so
// it reads as the same text in an element or in an attribute value quoted either way.
std::string escapeHtml(std::string_view text);
// Pieces between separators, empty pieces kept ("a,,b" → "a", "", "b"; "" → one empty piece).
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);
// ECMAScript regular expression; `replacement` may use $1... An invalid pattern returns `text`.
std::string regexReplaceAll(std::string_view text, const std::string& pattern,
                            const std::string& replacement);
// Percent-decoding ("%E4%BD%A0" → "你"); nullopt on a bad escape ("%G1", "%4").
std::optional<std::string> percentDecode(std::string_view text);
// Percent-encoding of everything but unreserved characters (RFC 3986).
std::string percentEncode(std::string_view text);
std::string trim(std::string_view text);

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::u32string toUtf32(std::string_view text);
std::string toUtf8(std::u32string_view text);

}  // namespace kit
