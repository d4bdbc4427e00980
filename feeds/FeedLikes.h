#pragma once
// The per-screen keys that likes, dislikes and shares of the list screens read: a channel's are
// its content kind's, the mixed lists' their own. The toggles themselves are LikeToggle's.

#include <optional>
#include <string>

#include "common/LikeToggle.h"
#include "feeds/FeedScreenConfig.h"
#include "kit/foundation/Values.h"

namespace mirthly {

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

}  // namespace mirthly
