#include "detail/CommentTextLimit.h"

#include "kit/foundation/Strings.h"

namespace mirthly {

CommentTextLimit::Decision CommentTextLimit::shouldChange(const std::string& text, kit::Range range,
                                                          const std::string& replacement,
                                                          std::optional<kit::Range> marked) {
  if (marked) return {marked->location < kLimit, std::nullopt};
  const size_t length = kit::utf16Length(text);
  if (range.location > length) range.location = length;
  if (range.end() > length) range.length = length - range.location;
  const size_t added = kit::utf16Length(replacement);
  const size_t result = length - range.length + added;
  if (result <= kLimit) return {true, std::nullopt};
  // Room for the head of the replacement; a deletion never gets here.
  const size_t over = result - kLimit;
  if (added <= over) return {false, std::nullopt};
  const std::string head = kit::utf16Prefix(replacement, added - over);
  if (head.empty()) return {false, std::nullopt};
  const size_t from = kit::utf8OffsetOfUtf16Index(text, range.location);
  const size_t to = kit::utf8OffsetOfUtf16Index(text, range.end());
  return {false, text.substr(0, from) + head + text.substr(to)};
}

std::optional<std::string> CommentTextLimit::cutCommitted(const std::string& text) {
  if (kit::utf16Length(text) <= kLimit) return std::nullopt;
  return kit::utf16Prefix(text, kLimit);
}

}  // namespace mirthly
