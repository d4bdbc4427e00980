#pragma once
// The comment bar's 200-unit limit as one pure rule over (text, range, replacement, marked
// range), in UTF-16 units as the text view counts them.
//
// A change whose result fits is allowed. One that does not fit is refused and a head of the
// replacement is put in instead: plain ASCII cut at the room left; other text in whole characters,
// each taken while the units taken so far are fewer than the room, so the last one may pass the
// limit by up to its length less one (an emoji at 199 makes 201) and no character is ever split.
// While an input method composes, the change is allowed when the composition starts before 200; the
// committed text is cut after.

#include <optional>
#include <string>

#include "kit/ui/AttributedString.h"

namespace mirthly {

class CommentTextLimit {
 public:
  CommentTextLimit() = delete;

  static constexpr size_t kLimit = 200;

  struct Decision {
    bool allow = true;
    // When refused: the text to set instead (nullopt: nothing changes).
    std::optional<std::string> replacementText;
  };

  static Decision shouldChange(const std::string& text, kit::Range range,
                               const std::string& replacement, std::optional<kit::Range> marked);
  // A committed text cut to the limit at a character boundary; nullopt when it fits.
  static std::optional<std::string> cutCommitted(const std::string& text);
};

}  // namespace mirthly
