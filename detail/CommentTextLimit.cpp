#include "detail/CommentTextLimit.h"

#include <algorithm>

#include "kit/foundation/Strings.h"

namespace mirthly {

namespace {

// The head of `replacement` put in when only `room` units fit: plain ASCII is cut at the room;
// other text is taken in whole characters, each one while the units taken so far are fewer than
// the room, so the last may pass it by up to its own length less one.
std::string headFor(const std::string& replacement, size_t room) {
  const bool ascii = std::all_of(replacement.begin(), replacement.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return replacement.substr(0, room);
  std::string head;
  size_t taken = 0;
  for (const std::string& character : kit::graphemeClusters(replacement)) {
    if (taken >= room) break;
    head += character;
    taken += kit::utf16Length(character);
  }
  return head;
}

}  // namespace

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
  const std::string head = headFor(replacement, added - over);
  const size_t from = kit::utf8OffsetOfUtf16Index(text, range.location);
  const size_t to = kit::utf8OffsetOfUtf16Index(text, range.end());
  return {false, text.substr(0, from) + head + text.substr(to)};
}

std::optional<std::string> CommentTextLimit::cutCommitted(const std::string& text) {
  if (kit::utf16Length(text) <= kLimit) return std::nullopt;
  return kit::utf16Prefix(text, kLimit);
}

}  // namespace mirthly
