#pragma once
// The like and dislike toggles of one content record, in the lists and on the detail screen. A
// record is in one of three states (neither, liked, disliked): a like of a disliked record undoes
// the dislike in the same step, and the mirror for dislikes. Counts read numbers or decimal texts
// (absent 0) and never go below 0, even when the server's flags and counts disagree.
//
// The two screens differ only on a record the server sent with both flags set. A list looks at
// the member's own mark first and, finding it, only undoes it (a like leaves the dislike). The
// detail screen first undoes the other mark, then toggles its own, so a like there leaves neither.

#include <string_view>

#include "kit/foundation/Values.h"

namespace mirthly {

enum class LikeAction { Like, Dislike };

// Which mark a toggle looks at first (see above): the lists' order, or the detail screen's.
enum class LikeOrder { OwnMarkFirst, OtherMarkFirst };

class LikeToggle {
 public:
  LikeToggle() = delete;

  // Toggles `record`'s "propIsUp" / "propIsDown" and its counts under `upKey` and `downKey`.
  static void toggle(kit::Json& record, LikeAction action, std::string_view upKey,
                     std::string_view downKey, LikeOrder order = LikeOrder::OwnMarkFirst);
  // A counted share: the count under `shareKey` plus 1 and "propIsShare" 1.
  static void countShare(kit::Json& record, std::string_view shareKey);
};

}  // namespace mirthly
