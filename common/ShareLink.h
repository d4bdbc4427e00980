#pragma once
// The address a share carries: "http://<domain>/<letter>/detail/<id>.html", the letter naming the
// kind of item (ContentKind::shareLetter). A signed-in member's links end in
// "?memberid=<ID>&isnew=1"; the article links of the mixed lists end in "?memberid=<ID>" only.
//
// The link is formatted from its parts, never made by replacing words inside a template: a share
// domain holding the letters "id" (a host with "video" or "android" in it) stays as it is.

#include <optional>
#include <string>
#include <string_view>

namespace mirthly {

class ShareLink {
 public:
  ShareLink() = delete;

  // `memberId` set: the member suffix; `isNew` adds "&isnew=1" to it.
  static std::string format(char letter, std::string_view domain, std::string_view itemId,
                            const std::optional<std::string>& memberId, bool isNew = true);

  // The same for the member of the session: the suffix only while "login?" is set, with the
  // stored "ID".
  static std::string forMember(char letter, std::string_view domain, std::string_view itemId,
                               bool isNew = true);
};

}  // namespace mirthly
