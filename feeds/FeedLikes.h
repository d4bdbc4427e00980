#pragma once
// The like and dislike toggles of a list record, and the per-screen keys that likes, dislikes and
// shares of the list screens read. A record is in one of three states (neither, liked, disliked);
// a like of a disliked record undoes the dislike in the same step, and the mirror for dislikes.
// Counts read numbers or decimal texts (absent 0) and never go below 0.

#include <optional>
#include <string>

#include "feeds/FeedScreenConfig.h"
#include "kit/foundation/Values.h"

namespace mirthly {

enum class LikeAction { Like, Dislike };

struct FeedActionKeys {
  std::string up;
  std::string down;
  std::string share;
  // "type" sent by a row's like and dislike and with the share count; "" takes the record's
  // own "type". nullopt: the screen's rows send none (the article list).
  std::optional<std::string> type;
  // The share text ("Vide_Title", "Img_Content", "Para_Content", "title").
  std::string text;
  // The share link's letter; 0 chooses it by the record's "type".
  char letter = 0;

  static const FeedActionKeys& of(FeedKind kind);
  // The type sent for `record` ("%@" of its "type" on the mixed lists).
  std::string typeFor(const kit::Json& record) const;
};

class FeedLikes {
 public:
  FeedLikes() = delete;

  // Toggles `record`'s flags and its up and down counts.
  static void toggle(kit::Json& record, LikeAction action, const FeedActionKeys& keys);
  // A counted share: the share count plus 1 and "propIsShare" 1.
  static void countShare(kit::Json& record, const FeedActionKeys& keys);
};

}  // namespace mirthly
